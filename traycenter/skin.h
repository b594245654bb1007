#pragma once
// What the tray program's skinned yes/no windows share: the skin folder, the Alt+F4 quit.

#include <string>

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

// The install folder's skin folder for the user's language, ending with "\".
std::string Skin_Folder(const Tray_Program& p);

// Where a skinned window opens when its opener gives it no place: near the tray (the bottom
// right of the work area, the download window's place: 210 twips from the right and 240 from
// the bottom of a maximised window), or in the middle of the work area. Either way the window
// and the backdrop that frames it stay on the screen.
void Place_Near_Tray(forms::Form& f);
void Place_Centred(forms::Form& f);

// Alt+F4 in a window of the tray program: a question with the text of the key; Yes hides
// the window, empties [userinfo] current and batchsetup, removes the icon and ends the
// program. No changes nothing.
void Alt_F4_Quit(Tray_Program& p, forms::Form& f, const char* question_key);

// A skinned tray window's KeyUp: Alt+F4 asks the quit question of "altmsg3" and goes no
// further (the window answers the key itself); any other key passes on.
void Alt_F4_Key(Tray_Program& p, forms::Form& f, int& KeyCode, int Shift);

}  // namespace traycenter
