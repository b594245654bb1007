#pragma once
// What the tray program's small skinned notices share: a button with its normal and hover
// pictures held in a hidden two-element array, and the hand cursor over what can be clicked.

#include <string>

#include "forms/forms.h"

namespace traycenter {

// The pointer the skinned windows show over buttons and close spots.
inline constexpr int kHandPointer = 99;

// Loads the button's normal and hover pictures (name and name + "_o", ".jpg") into the
// array and shows the normal one; the mouse over the button shows the hover picture.
void hover_button_set(forms::Image& button, forms::ControlArray<forms::Image>& pictures, const std::string& skin,
                      const std::string& name);

// Hover handlers only (pictures loaded later by hover_button_set).
void hover_button_wire(forms::Image& button, forms::ControlArray<forms::Image>& pictures);

}  // namespace traycenter
