/*
 * Draws a layered window under the dialog that Trans_Owner_Name names. The name is looked up in
 * the look table at each use instead of being stored, so a change the program makes to the shared
 * value takes effect at the next placement. Form_Load applies the look, Timer2 hides the window
 * during a drag and puts it back afterwards, and Form_KeyUp turns Alt+F4 into a confirmed quit of
 * the whole program.
 */
#include "common/frmTrans.h"

#include <exception>

#include "common/get_userinfo.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "forms/dialogs.h"
#include "forms/loop.h"
#include "platform/text.h"

namespace common {

namespace {

// Each window size in twips is its region size in pixels times 15: 5025 / 15 = 335 and 2190 / 15 =
// 146. Change both pairs together, or the cut region no longer fits the window.
constexpr Trans_Look kLooks[] = {
    {"fmmsgshow", "msgShow", 70, "tp_back_1.bmp", 5025, 2190, 335, 146, true, 105},
    {"frmupdateend", "frmUpdate_End", 180, "tp_DONE_back.bmp", 5745, 3210, 383, 214, false, 105},
    {"frmend", "frm_End", 180, "tp_DONE_back.bmp", 5745, 3210, 383, 214, false, 105},
    {"frmupdatestart", "frmUpdate_Start", 180, "tp1_back.bmp", 5775, 3210, 385, 214, false, 120},
    {"frmdown", "frmDown", 180, "tp2_back.bmp", 7260, 7245, 484, 483, false, 105},
    {"frmupdate_detail", "frmUpdate_Detail", 180, "tp2_back.bmp", 7260, 7245, 484, 483, false, 105},
    {"frmpri", "frmPri", 180, "tp2_back.bmp", 7260, 7245, 484, 483, false, 105},
    {"frmdowntmp", "frmDownTmp", 180, "pd_back.bmp", 7260, 5025, 484, 335, false, 105},
    {"frmupdating", "frmUpdating", 180, "pd_back.bmp", 7260, 5025, 484, 335, false, 105},
};

// Dialogs that a confirmed Alt+F4 hides and unloads with the backdrop.
constexpr const char* kClosedWithBackdrop[] = {"frmUpdate_End",    "frmUpdate_Start", "frmDown",
                                               "frmUpdate_Detail", "frmDownTmp",      "frmPri"};

// Runs one step of the Alt+F4 quit; a failing step does not stop the next.
template <class F>
void step(F f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

}  // namespace

std::span<const Trans_Look> Tray_Trans_Looks() { return kLooks; }

const Trans_Look* trans_look_of(std::span<const Trans_Look> looks, std::string_view owner_name) {
  for (const Trans_Look& l : looks) {
    if (plat::iequals(owner_name, l.owner)) return &l;
  }
  return nullptr;
}

frmTrans::frmTrans(Trans_Env env) : Form("frmTrans"), env_(env) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  KeyPreview = env_.Quit.has_value();
  Timer1.Interval = 10;
  Timer1.Enabled = false;
  Timer2.Interval = 10;
  Timer2.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer2.Tick = [this] { Timer2_Timer(); };
}

// Null both for an owner without a row and for a dialog that Find_Form does not find, so callers
// test the result before using it.
forms::Form* frmTrans::Owner_Dialog() const {
  const Trans_Look* look = trans_look_of(env_.Looks, env_.Trans_Owner_Name);
  return look ? forms::Find_Form(look->dialog) : nullptr;
}

void frmTrans::Form_Load() {
  const std::string folder = env_.Inst_Path + (env_.Lang_Name == "Korean" ? "html\\img\\kor\\" : "html\\img\\eng\\");
  if (const Trans_Look* look = trans_look_of(env_.Looks, env_.Trans_Owner_Name)) {
    // The layered style goes on before the alpha, because Windows accepts an alpha only on a
    // layered window.
    Layered_Style_Set(hWnd());
    Layered_Alpha_Set(hWnd(), static_cast<uint8_t>(look->alpha));
    Picture = forms::LoadPicture(folder + look->picture);
    Width = look->width;
    Height = look->height;
    if (look->topmost) TopMost = true;
    Corner_Region_Set(*this, Trans_Key_Color, static_cast<int16_t>(look->region_w),
                      static_cast<int16_t>(look->region_h));
  }
  Timer1.Enabled = true;
}

void frmTrans::Timer1_Timer() { Timer1.Enabled = false; }

// A dialog at Left 3000, Top 2000 with the frmUpdate_Start row puts the backdrop at 2910, 1880.
void frmTrans::Backdrop_Place() {
  const Trans_Look* look = trans_look_of(env_.Looks, env_.Trans_Owner_Name);
  forms::Form* dialog = Owner_Dialog();
  if (!look || !dialog) return;
  Left = dialog->Left - Trans_Left_Offset;
  Top = dialog->Top - look->top_offset;
}

void frmTrans::Timer2_Timer() {
  // Pending messages run first, so a drag that has just ended can clear the flag before it is
  // tested.
  forms::Do_Events();
  // The timer stays enabled here, so each tick tests the flag again; the first tick after the drag
  // stops it and shows the backdrop.
  if (env_.Dialog_Drag_Flag) {
    Hide();
    return;
  }
  Timer2.Enabled = false;
  Backdrop_Place();
  Show();
  // Back under its dialog after a drag, the backdrop leaves the keyboard with the dialog.
  if (forms::Form* dialog = Owner_Dialog(); dialog && dialog->Loaded() && dialog->Visible) dialog->SetFocus();
}

void frmTrans::Form_KeyUp(int& KeyCode, int Shift) {
  // Shift must equal the Alt mask exactly, so Ctrl+Alt+F4 is ignored.
  if (KeyCode != forms::vbKeyF4 || Shift != forms::vbAltMask) return;
  if (Alt_F4_Override && Alt_F4_Override()) return;
  if (!env_.Quit) return;
  const Trans_Quit_Env& quit = *env_.Quit;
  const std::string owner = plat::ascii_lower(env_.Trans_Owner_Name);
  const std::string title = Lang_Msg_Get("title_msg1");
  std::string prompt;
  // frmPri can be quit only in its "down" phase, with the longer download question; in its other
  // phases the key is swallowed by the next branch.
  if (owner == "frmdowntmp" || (owner == "frmpri" && quit.Pri_Phase == "down")) {
    prompt = title + " " + Lang_Msg_Get("altmsg1") + "\r\n\r\n" + Lang_Msg_Get("altmsg2");
  } else if (owner == "frmpri") {
    return;
  } else {
    prompt = title + " " + Lang_Msg_Get("altmsg3");
  }
  // Nothing has changed up to this point, so any answer but Yes leaves the program running as
  // before.
  if (forms::MsgBox(prompt, forms::vbYesNo + forms::vbQuestion, title) != forms::vbYes) return;
  step([&] { Hide(); });
  // msgShow, frm_End and frmUpdating are not in the list, so they are neither hidden nor unloaded
  // here.
  step([&] {
    forms::Form* dialog = Owner_Dialog();
    if (!dialog) return;
    for (const char* name : kClosedWithBackdrop) {
      if (plat::iequals(dialog->Name(), name)) {
        dialog->Hide();
        dialog->Unload();
        break;
      }
    }
  });
  step([&] { Center_Ini_Write("userinfo", "current", ""); });
  step([&] { Center_Ini_Write("userinfo", "batchsetup", ""); });
  // quit refers into this form's env_, so the icon goes before the form is unloaded.
  step([&] { Tray_Icon_Remove(quit.Tray_Icon, quit.Main_Form); });
  step([&] { forms::Do_Events(); });
  step([&] { Unload(); });
  forms::End();
}

}  // namespace common
