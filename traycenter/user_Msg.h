#pragma once
// The tray program's texts: the tray tip and menu, the labels of its windows, catalogue
// titles and the highlighting of the current line of a title list.

#include <string>
#include <string_view>

#include "forms/forms.h"
#include "install/user_Msg.h"

namespace engine {
class frmDownTmp;
}

namespace traycenter {

class Tray_Program;
class frmMain;
class frmDown;
class frmUpdate_Start;
class frmUpdate_Detail;
class frmUpdate_End;
class frmPri;

// The tip: the text of key; with a value, "downloading_msg2" text, value, key text.
void Tray_Tip_Set(Tray_Program& p, std::string_view key, std::string_view value = "");
// Writes the tip into the icon record (the 64-byte field cuts it) and modifies the icon.
void Tray_Icon_Modify(Tray_Program& p, std::string_view tip);
void Tray_Menu_Text_Set(frmMain& f);

void Down_Label_Set(frmDown& f);
void Start_Label_Set(frmUpdate_Start& f);
void Detail_Label_Set(frmUpdate_Detail& f);
void End_Label_Set(frmUpdate_End& f);
void DownTmp_Labels_Set(engine::frmDownTmp& f);
void Pri_Install_Labels_Set(frmPri& f);
void Pri_Down_Labels_Set(frmPri& f);

// The titles of the ids in the list box, entries 0 to last, into the rich text box.
void Title_List_Fill(Tray_Program& p, forms::RichTextBox& box, const forms::ListBox& ids, int last_index);
// up_reasontitle of the id's catalogue entry; "" when none.
std::string Reason_Title_Get(Tray_Program& p, std::string_view list_id);
// "1" when the id's entry has up_setuptype "1" and up_silent "1", else "0".
std::string Silent_Setup_Check(Tray_Program& p, std::string_view list_id);
// Line n (from 1) of the box in bold dark blue; the previous highlight goes back to black.
using install::Title_Line_Mark;
// The first occurrence of the text in bold dark blue; the previous highlight black.
void Pri_Line_Mark(forms::RichTextBox& box, std::string_view text);

// The status text that a transfer control's state change (0 to 12) writes into the Text2
// box of the main and the urgent window; "" for any other state.
std::string Inet_State_Text(int state);

inline constexpr forms::Color kMarkColor = forms::RGB(0, 5, 112);

}  // namespace traycenter
