#pragma once
// The update finder's page control (updatectl.tessalyau). A page embeds it with the
// parameter UpFind, which names its mode; each Show runs the finder (modFinder.h). It has no
// visible surface, raises no events and asks the user nothing: its results stay in the
// settings file and the data files, and in mode "Start" it sends its page on to the update
// menu.

#include <memory>
#include <string>

#include "forms/UserControl.h"
#include "forms/controls.h"

namespace pagecontrols {

class frmMain;

// The class identifier and name the pages create the control by.
inline constexpr const char* kTessalyauClsid = "{7C3E5A21-9D4B-4F80-B6A2-5E1D0C8F4A11}";
inline constexpr const char* kTessalyauProgId = "updatectl.tessalyau";

class tessalyau : public forms::UserControl {
 public:
  tessalyau();
  ~tessalyau() override;

  objhost::HRESULT GetInterfaceSafetyOptions(std::string_view iid, uint32_t& supported, uint32_t& enabled) override;
  objhost::HRESULT SetInterfaceSafetyOptions(std::string_view iid, uint32_t mask, uint32_t enabled) override;

  forms::TextBox Text1{&form(), "Text1"};
  forms::CommandButton Command1{&form(), "Command1"};

  // The mode, as the UpFind setter stores it.
  std::string User_D_S_Start;
  std::string User_WebRun_Check;

 protected:
  void UserControl_ReadProperties(const objhost::PropertyBag& bag) override;
  void UserControl_Show() override;
  void UserControl_Hide() override;
  void UserControl_Terminate() override;

 private:
  void UpFind_Let(const std::string& value);
  frmMain& Main_Form();

  bool safe_for_scripting_ = false;
  bool Safe_ = false;
  std::unique_ptr<frmMain> main_;
};

// The control's own folder (where its library lies), without a trailing backslash; empty
// when the library lies outside the machine.
std::string Control_Folder();

}  // namespace pagecontrols
