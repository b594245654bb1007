#pragma once
// The title list of the install windows: the line of the item being installed is marked.

#include "forms/forms.h"

namespace install {

// Line n (from 1) of the box in bold dark blue; the previous highlight goes back to black.
void Title_Line_Mark(forms::RichTextBox& box, int n);

}  // namespace install
