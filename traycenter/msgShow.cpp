/*
 * Decides whether to offer a download or an install, and shows the offer as a popup that slides up
 * near the lower right corner. Update_Popup_Show loads the popup, sets Popup_Kind and checks the
 * item list for a matching item. A click on the message opens the download window or the start
 * window by that same Popup_Kind, while the close mark only notes the choice in Dbl_Click_Target.
 * When neither offer has an item, the program ends.
 */
#include "traycenter/msgShow.h"

#include "common/get_userinfo.h"
#include "common/mod_Delreg.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "engine/update_data.h"
#include "platform/events.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/notice_window.h"
#include "traycenter/skin.h"
#include "traycenter/user_Msg.h"

namespace traycenter {

namespace {

constexpr int kSlideMs = 10;
// The message's top, and what it leaves free above the popup's foot.
constexpr int kMsgTop = 1035;
constexpr int kMsgFootMargin = 120;

// System metrics are in pixels and form positions in twips: 1040 pixels at 15 twips each make
// 15600.
int Maximized_Height_Twips() { return plat::get_system_metrics(plat::SM_CYMAXIMIZED) * forms::TwipsPerPixel; }
int Maximized_Width_Twips() { return plat::get_system_metrics(plat::SM_CXMAXIMIZED) * forms::TwipsPerPixel; }

// Language codes whose popup text is set one point smaller.
bool Small_Font_Lang(std::string_view code) { return code == "0804" || code == "K404" || code == "0404"; }

}  // namespace

msgShow::msgShow(Tray_Program& p) : Form("msgShow"), p_(p) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  Width = kWidth;
  Height = kHeight;
  Label2.Move(180, 705);
  Label2.Font.Bold = true;
  Label2.ForeColor = kMarkColor;
  Label2.BackStyle = 0;
  Label2.AutoSize = true;
  // The message is what a person clicks: it has the room down to the popup's foot.
  lbl_Msg.Move(180, kMsgTop, 4470, kHeight - kMsgTop - kMsgFootMargin);
  lbl_Msg.WordWrap = true;
  lbl_Msg.BackStyle = 0;
  lbl_Msg.ForeColor = forms::RGB(77, 77, 77);
  ImgExit.Move(4410, 120, 285, 255);
  Imgcur.Visible = false;
  Timer1.Interval = kSlideMs;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
  lbl_Msg.Click = [this] { lbl_Msg_Click(); };
  ImgExit.Click = [this] { ImgExit_Click(); };
  lbl_Msg.MouseMove = [this](int, int, float, float) { lbl_Msg.MousePointer = kHandPointer; };
  // Enter takes the offer as a click on the message does, Esc closes the popup as its close
  // mark does; Alt+F4 asks before it ends the program, as on every tray window.
  KeyPreview = true;
  Key_Buttons = {&lbl_Msg};
  Cancel_Button = &ImgExit;
  ImgExit.MouseMove = [this](int, int, float, float) { ImgExit.MousePointer = kHandPointer; };
}

// The top at which the slide ends, worked out from the screen on each call, so a changed work area
// is taken into account while the popup is still moving.
int msgShow::Rest_Top() const { return Maximized_Height_Twips() - Height - kBottomMargin; }

void msgShow::Form_Load() {
  p_.st.Trans_Owner_Name = "fmmsgshow";
  Picture = forms::LoadPicture(
      p_.e.Inst_Path + (p_.st.Lang_Name == "Korean" ? "html\\img\\kor\\" : "html\\img\\eng\\") + "tp_main_1.bmp");
  Width = kWidth;
  Height = kHeight;
  Caption = common::Lang_Msg_Get("title_msg1");
  // Emptied while the offer is open; a click on the message or the close mark sets it again.
  p_.st.Dbl_Click_Target = "";
  common::Layered_Style_Set(hWnd());
  common::Layered_Alpha_Set(hWnd(), kAlpha);
  Layered = true;
  Alpha = kAlpha;
  Left = Maximized_Width_Twips() - Width - kRightMargin;
  // Starts one full popup height below the resting place, from where Timer1 raises it.
  Top = Rest_Top() + Height;
  TopMost = true;
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
  slide_ = 0;
  lbl_Msg.Font.Size = Small_Font_Lang(p_.e.Lang_Code) ? 8 : 9;
  Timer1.Enabled = true;
}

// Slides the popup up by kSlideStep a tick. slide_ is 0 on the first tick, so that one leaves it
// at its start. The last step may go past the resting place; the next tick then sets the exact
// position, stops the timer and brings up the backdrop.
void msgShow::Timer1_Timer() {
  const int rest = Rest_Top();
  if (Top > rest) {
    Top = rest + Height - slide_;
    slide_ += kSlideStep;
    return;
  }
  Timer1.Enabled = false;
  Top = rest;
  p_.Backdrop_Show(*this, "fmmsgshow");
}

void msgShow::lbl_Msg_Click() {
  common::NewHw_Wizard_Close_Try();
  forms::Do_Events();
  // The backdrop and the popup are gone before the next window loads and asks for a backdrop of
  // its own.
  p_.Trans.Unload();
  Unload();
  // Anything but "down_end" counts as a download offer, here and in ImgExit_Click, so both lead to
  // the same window.
  if (p_.st.Popup_Kind != "down_end") {
    Down_Label_Set(p_.Down);
    p_.Down.Load();
    p_.st.Dbl_Click_Target = "down";
  } else {
    Start_Label_Set(p_.Update_Start);
    p_.Update_Start.Load();
    p_.st.Dbl_Click_Target = "inst";
  }
}

void msgShow::ImgExit_Click() {
  // Closing does not drop the offer: the target lets the tray icon's double click open the window
  // that a click on the message would have opened.
  p_.st.Dbl_Click_Target = p_.st.Popup_Kind != "down_end" ? "down" : "inst";
  p_.Trans.Unload();
  Unload();
}

void msgShow::Form_KeyUp(int& KeyCode, int Shift) { Alt_F4_Key(p_, *this, KeyCode, Shift); }

void msgShow::Form_MouseDown(int Button, int, float X, float Y) {
  if (Button != forms::vbLeftButton) return;
  p_.Trans.Hide();
  p_.st.Dialog_Drag_Flag = true;
  p_.Trans.Timer2.Enabled = true;
  drag_ = true;
  press_x_ = X;
  press_y_ = Y;
}

void msgShow::Form_MouseMove(int, int, float X, float Y) {
  if (!drag_) return;
  Move(Left + static_cast<int>(X - press_x_), Top + static_cast<int>(Y - press_y_));
}

void msgShow::Form_MouseUp(int, int, float, float) {
  drag_ = false;
  p_.st.Dialog_Drag_Flag = false;
}

// ---- the decision ----

bool Item_Offerable(Tray_Program& p, std::string_view id) { return engine::Item_Priority_Read(p.e, id) != "0"; }

// Reports whether at least one uninstalled, offerable item fits the kind: download "0" for
// "down_start", "1" for any other kind. An item list that cannot be loaded counts as having none.
bool Popup_Items_Check(Tray_Program& p, std::string_view kind) {
  plat::XmlDoc doc;
  if (!doc.load(engine::Data_File_Path(p.e, engine::kUpList1Xml))) return false;
  for (const auto& x : doc.select_all("//item")) {
    const pugi::xml_node n = x.node();
    if (plat::xml_attr(n, "setup") != "0") continue;
    const std::string download = plat::xml_attr(n, "download");
    // The download offer wants an item still to fetch; the install offer one whose file
    // is on disk, so that Install never starts an empty run.
    if ((kind == "down_start" ? download == "0" : download == "1") && Item_Offerable(p, plat::xml_attr(n, "id")))
      return true;
  }
  return false;
}

// Shows the popup for the offer that key asks for, falls back to the other offer when no item
// fits, and ends the program when neither has one. The first pass over the list only finds out
// whether the popup is worth loading.
void Update_Popup_Show(Tray_Program& p, std::string_view key) {
  bool any_offerable = false;
  {
    plat::XmlDoc doc;
    if (doc.load(engine::Data_File_Path(p.e, engine::kUpList1Xml)))
      for (const auto& x : doc.select_all("//item"))
        if (Item_Offerable(p, plat::xml_attr(x.node(), "id"))) {
          any_offerable = true;
          break;
        }
  }
  if (any_offerable) {
    msgShow& pop = p.Popup;
    // Loaded before the texts are set and the offer is decided; Form_Load has then already started
    // the slide, which is why the path without an offer has to stop Timer1.
    pop.Load();
    const auto texts = [&](std::string_view k) {
      pop.Label2.Caption = common::Lang_Msg_Get(std::string(k) + "_title");
      pop.lbl_Msg.Caption = common::Lang_Msg_Get(std::string(k) + "_msg");
    };
    texts(key);
    const auto offer = [&] {
      // The log entry carries the key that was asked for, even when the texts come from the other
      // offer; Popup_Kind must be set before this is called.
      if (!p.icon.Tray_Icon_Shown) p.Icon_Add();
      plat::log_event("popup", {{"key", std::string(key)},
                                {"offer", p.st.Popup_Kind},
                                {"title", pop.Label2.Caption.get()},
                                {"msg", pop.lbl_Msg.Caption.get()}});
    };
    // Keys other than "opt1_msg1" try the install offer first, and "opt1_msg1" tries the download
    // first. With one file on disk and one still to fetch, both offers fit and the key decides.
    if (key != "opt1_msg1") {
      p.st.Popup_Kind = "down_end";
      if (Popup_Items_Check(p, "down_end")) return offer();
      // Nothing arrived whole (every file failed): offer the download again instead.
      p.st.Popup_Kind = "down_start";
      if (Popup_Items_Check(p, "down_start")) {
        texts("opt1_msg1");
        return offer();
      }
    } else {
      p.st.Popup_Kind = "down_start";
      if (Popup_Items_Check(p, "down_start")) return offer();
      p.st.Popup_Kind = "down_end";
      if (Popup_Items_Check(p, "down_end")) {
        // The other offer needs its own texts, as those set above belong to the key that found no
        // item.
        texts("opt2_msg1");
        return offer();
      }
    }
    common::Center_Ini_Write("userinfo", "current", "");
    // Stops the slide first, so that no further tick moves the popup or brings up a backdrop for
    // it while it is being closed.
    pop.Timer1.Enabled = false;
    pop.Unload();
  }
  // Reached only when no offer was made, since each offer returns above; the icon goes, the main
  // form is unloaded and the program ends.
  p.Icon_Remove();
  p.down.Down_End_Flag = true;
  forms::Do_Events();
  p.Main_Form.Unload();
  forms::End();
}

}  // namespace traycenter
