/*
 * Carries the host's lifecycle calls over to the control's borderless form and to the UserControl_
 * hooks that a derived control overrides.
 */
#include "forms/UserControl.h"

namespace forms {

UserControl::UserControl(std::string name) : form_(std::move(name)) {
  form_.BorderStyle = vbBSNone;
  form_.ShowInTaskbar = false;
}

UserControl::~UserControl() = default;

void UserControl::ReadProperties(const objhost::PropertyBag& bag) { UserControl_ReadProperties(bag); }

void UserControl::Show() {
  // Later calls skip this while the form stays loaded, so the site hears once per load.
  if (!form_.Loaded()) {
    form_.Load();
    if (objhost::Site* site = ClientSite()) site->window_made(form_.hWnd());
  }
  form_.Visible = true;
  UserControl_Show();
}

void UserControl::Hide() {
  UserControl_Hide();
  if (form_.Loaded()) form_.Visible = false;
}

void UserControl::Terminate() {
  // The hook runs before Unload, so it can still use the window.
  UserControl_Terminate();
  if (form_.Loaded()) form_.Unload();
}

bool UserControl::Navigate_Page(std::string_view url) {
  objhost::Site* site = ClientSite();
  if (!site) return false;
  site->navigate(url);
  return true;
}

}  // namespace forms
