#include "traycenter/Tray_Program.h"

#include "common/Module1_Tray.h"
#include "engine/filedown.h"
#include "platform/text.h"
#include "traycenter/skin.h"
#include "traycenter/user_Msg.h"

namespace traycenter {

Tray_Program::Tray_Program()
    : Main_Form(*this),
      Trans(common::Trans_Env{st.Trans_Owner_Name, st.Dialog_Drag_Flag, st.Lang_Name, e.Inst_Path,
                              common::Tray_Trans_Looks(), common::Trans_Quit_Env{st.Pri_Phase, icon, Main_Form}}),
      Popup(*this),
      Option(*this),
      DownTmp(e, down),
      Pri(*this),
      Down(*this),
      Update_Start(*this),
      MsgConShow(*this),
      MsgCDShow(install::Cd_Question_Env{[this] { return Skin_Folder(*this); }, st.Dialog_Answer,
                                         [this](forms::Form& f) { Alt_F4_Quit(*this, f, "altmsg3"); }}),
      MsgShow(*this),
      Info(*this),
      Pool(st.Pool_Page_Loaded),
      Updating(*this),
      Links(*this),
      Run{e, engine::kTrayItems, down, server, DownTmp, Links, false} {
  // The progress window's close spots hide its backdrop with it; its Alt+F4 removes the icon.
  const auto hide_both = [this] {
    Trans.Hide();
    DownTmp.Hide();
  };
  DownTmp.img_Cancel.Click = hide_both;
  DownTmp.Img_Exit.Click = hide_both;
  // Esc hides it as its cancel picture does.
  DownTmp.Cancel_Button = &DownTmp.img_Cancel;
  DownTmp.Tray_Icon_Remove = [this] { Icon_Remove(); };
  DownTmp.Backdrop_Drag = [this](bool on) {
    st.Dialog_Drag_Flag = on;
    if (!on) return;
    Trans.Hide();
    Trans.Timer2.Enabled = true;
  };
  // Alt+F4 on the backdrop of a running install is the install window's Cancel.
  Trans.Alt_F4_Override = [this] {
    if (!plat::iequals(st.Trans_Owner_Name, "frmupdating") || !Updating.Run_Active()) return false;
    Updating.Cancel();
    return true;
  };
}

void Tray_Program::Icon_Add() { common::Tray_Icon_Add(icon, Main_Form); }

void Tray_Program::Icon_Remove() { common::Tray_Icon_Remove(icon, Main_Form); }

void Tray_Program::Backdrop_Show(forms::Form& dialog, std::string_view owner_name) {
  // The backdrop takes its look from its dialog when it loads.
  if (Trans.Loaded() && !plat::iequals(st.Trans_Owner_Name, owner_name)) {
    Trans.Hide();
    Trans.Unload();
  }
  st.Trans_Owner_Name = std::string(owner_name);
  Trans.Load();
  dialog.Show(forms::vbModeless, &Trans);
  Trans.Backdrop_Place();
  Trans.Show();
  // The backdrop shows after its dialog, but the keyboard belongs to the dialog whose
  // buttons Enter, Esc and Tab answer.
  if (dialog.Loaded() && dialog.Visible) dialog.SetFocus();
}

void Tray_Program::Download(std::string_view option) {
  Run.korean = st.Lang_Name == "Korean";
  engine::Update_Files_Download(Run, option);
}

// ---- the download run's links ----

void Tray_Links::Tray_Tip_Set(std::string_view key, std::string_view value) {
  traycenter::Tray_Tip_Set(p_, key, value);
}

bool Tray_Links::Tray_Icon_Shown() const { return p_.icon.Tray_Icon_Shown; }

void Tray_Links::Tray_Icon_Add() { p_.Icon_Add(); }

void Tray_Links::Tray_Icon_Remove() { p_.Icon_Remove(); }

void Tray_Links::Tray_Menu_Text_Set() { traycenter::Tray_Menu_Text_Set(p_.Main_Form); }

bool Tray_Links::Timer_Downtray_Running() const { return p_.Main_Form.Timer_Downtray.Enabled; }

void Tray_Links::Timer_Downtray_Stop() { p_.Main_Form.Timer_Downtray.Enabled = false; }

void Tray_Links::Held_State_Set(std::string_view state) { p_.st.Held_State = std::string(state); }

void Tray_Links::DownTmp_Labels_Set(engine::frmDownTmp& f) { traycenter::DownTmp_Labels_Set(f); }

void Tray_Links::Title_List_Fill(engine::frmDownTmp& f) {
  traycenter::Title_List_Fill(p_, f.Title_List, f.List1, f.List1.ListCount() - 1);
}

void Tray_Links::Title_Line_Mark(engine::frmDownTmp& f, int line) { traycenter::Title_Line_Mark(f.Title_List, line); }

void Tray_Links::Update_Popup_Show(std::string_view key) { traycenter::Update_Popup_Show(p_, key); }

void Tray_Links::Timer_Option_Start() { Option_Timer_Start(p_); }

void Tray_Links::Trans_Unload() {
  p_.Trans.Hide();
  p_.Trans.Unload();
}

}  // namespace traycenter
