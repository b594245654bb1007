#pragma once
// The base of page controls: an object of the object host with a site, a property bag and
// the lifecycle a page gives it (ReadProperties, Show, Hide, Terminate), and a window of the
// forms toolkit of its own on which its child controls sit.
//
//   class tessalyau : public forms::UserControl {
//    public:
//     tessalyau() : UserControl("tessalyau") { property_get("UpFind", ...); ... }
//     forms::TextBox Text1{&form(), "Text1"};
//    protected:
//     void UserControl_ReadProperties(const objhost::PropertyBag& bag) override { ... }
//     void UserControl_Show() override { ... }
//   };
//
// The control asks its page to go elsewhere with Navigate_Page; the page goes once the
// control's current call has returned.

#include <string>
#include <string_view>

#include "forms/form.h"
#include "objhost/object.h"

namespace forms {

class __attribute__((visibility("default"))) UserControl : public objhost::Control {
 public:
  explicit UserControl(std::string name);
  ~UserControl() override;

  // The control's own window; loaded at the first Show, unloaded at Terminate.
  Form& form() { return form_; }
  plat::Hwnd window() const override { return form_.hWnd(); }

  void ReadProperties(const objhost::PropertyBag& bag) override;
  void Show() override;
  void Hide() override;
  void Terminate() override;

  // Sends the hosting page to url (relative to the page's folder or a full path); false
  // without a site.
  bool Navigate_Page(std::string_view url);

 protected:
  virtual void UserControl_ReadProperties(const objhost::PropertyBag& bag) { (void)bag; }
  virtual void UserControl_Show() {}
  virtual void UserControl_Hide() {}
  virtual void UserControl_Terminate() {}

 private:
  Form form_;
};

}  // namespace forms
