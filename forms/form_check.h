#pragma once
// What a person would find wrong with a form as it comes on the screen: a window that opens
// at the screen's corner or reaches past its edges, and a text that its control cannot show
// whole (a label with text and no room; where the display measures text, a text taller or
// wider than its control, or running past the edge of what holds it).
//
// Every form is checked when it is shown, and again on the display whenever what it draws
// changes; each fault is logged once while the form stays shown (kind "form_fault", with the
// form's name and class). Only a form of a class of its own is checked: a plain Form is a
// page control's window or a holder, placed by its host.

#include <string>
#include <vector>

#include "forms/form.h"

namespace forms {

// The form's class as the program names it ("traycenter::frmUpdate_Start"), anonymous
// namespaces left out.
std::string Form_Type(const Form& f);

// Where the window stands against the machine's screen (SM_CXSCREEN x SM_CYSCREEN): at the
// corner 0,0 (a window as large as the screen may stand there), or partly off the screen.
std::vector<std::string> Place_Faults(const Form& f);

// Texts of the shown controls (labels, option buttons, check boxes, command buttons, frames)
// that do not fit. Without a display that measures text only a label with text and a width
// but no height (or a height but no width) is found; a label never given a size is a holder
// of a text the program reads back.
std::vector<std::string> Text_Faults(const Form& f);

namespace detail {
// The toolkit's side: a form was shown (checked and logged afresh), drawn anew (new faults
// logged), or hidden or unloaded (forgotten).
void form_check_shown(const Form& f);
void form_check_changed(const Form& f);
void form_check_forget(const Form& f);
}  // namespace detail

}  // namespace forms
