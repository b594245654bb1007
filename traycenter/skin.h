#pragma once
// What the tray program's skinned yes/no windows share: the skin folder, the Alt+F4 quit.

#include <string>

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

// The install folder's skin folder for the user's language, ending with "\".
std::string Skin_Folder(const Tray_Program& p);

// Alt+F4 in a window of the tray program: a question with the text of the key; Yes hides
// the window, empties [userinfo] current and batchsetup, removes the icon and ends the
// program. No changes nothing.
void Alt_F4_Quit(Tray_Program& p, forms::Form& f, const char* question_key);

}  // namespace traycenter
