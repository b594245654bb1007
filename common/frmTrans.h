#pragma once
// The translucent backdrop of the skinned dialogs of the tray program and of the batch
// setup program: a borderless, slightly larger layered window under the dialog that frames
// it like a soft shadow. It takes its look from the program's dialog named in
// Trans_Owner_Name (a name of another program's dialog leaves it plain), follows the dialog
// after a drag, and (in the tray program) asks before Alt+F4 ends the program.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/Module1_Tray.h"
#include "forms/controls.h"
#include "forms/form.h"

namespace common {

// The look of the backdrop for a dialog.
struct Trans_Look {
  const char* owner;   // Trans_Owner_Name, lower case
  const char* dialog;  // the dialog's form name
  int alpha;
  const char* picture;
  int width, height;       // twips
  int region_w, region_h;  // pixels
  bool topmost;
  int top_offset;  // twips above the dialog
};

// The tray program's dialogs and their backdrops.
std::span<const Trans_Look> Tray_Trans_Looks();

// What a confirmed Alt+F4 on the backdrop ends besides the program: the tray program's
// cycle state and icon.
struct Trans_Quit_Env {
  const std::string& Pri_Phase;  // phase of the urgent-update window
  Tray_Icon_State& Tray_Icon;    // the program's tray icon
  forms::Form& Main_Form;        // frmMain, whose picTemp holds the icon
};

// What the backdrop shares with the program that shows it; the program holds the values.
struct Trans_Env {
  std::string& Trans_Owner_Name;      // set by the dialog before the backdrop loads
  bool& Dialog_Drag_Flag;             // set while the user drags the dialog
  const std::string& Lang_Name;       // "Korean" picks the Korean pictures
  const std::string& Inst_Path;       // the install folder, ending with "\"
  std::span<const Trans_Look> Looks;  // the program's dialogs that have a backdrop
  // The program's Alt+F4 question on the backdrop; without it the key does nothing.
  std::optional<Trans_Quit_Env> Quit;
};

// The look for an owner name (any case) among looks; nullptr for an owner not in them.
const Trans_Look* trans_look_of(std::span<const Trans_Look> looks, std::string_view owner_name);

// Twips the backdrop sits left of its dialog.
constexpr int Trans_Left_Offset = 90;

class frmTrans : public forms::Form {
 public:
  explicit frmTrans(Trans_Env env);

  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};

  // Asked first on Alt+F4: true when the owner dialog has handled it itself (the install
  // window sends it through its Cancel while a run is on). Empty: the backdrop's own rule.
  std::function<bool()> Alt_F4_Override;

  // Places the backdrop 90 twips left of its dialog and 105 above it (120 for the start
  // window); an owner not in the table, or a dialog that is not loaded, leaves it in place.
  void Backdrop_Place();

 protected:
  void Form_Load() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;

 private:
  void Timer1_Timer();
  void Timer2_Timer();
  forms::Form* Owner_Dialog() const;

  Trans_Env env_;
};

}  // namespace common
