/*
 * Shows the end notice without a backdrop and, on OK, hands control back to the update cycle
 * instead of ending the program. After an urgent run the installed items are marked before the
 * download state is checked; otherwise the icon goes.
 */
#include "traycenter/frm_End.h"

#include "common/get_userinfo.h"
#include "engine/item_list.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/skin.h"
#include "traycenter/subMain.h"
#include "traycenter/user_Msg.h"

namespace traycenter {

frm_End::frm_End(Tray_Program& p) : End_Notice(p, "frm_End", false) {}

void frm_End::Timer1_Timer() {
  Timer1.Enabled = false;
  lbl_label_1.Visible = true;
}

void frm_End::ok_click() {
  common::Center_Ini_Write("userinfo", "pri", "");
  common::Center_Ini_Write("userinfo", "batchsetup", "");
  if (p_.st.Urgent_Run_Done) {
    Installed_Items_Mark(p_);
    engine::Download_State_Check(p_.e, engine::kTrayItems);
  } else {
    p_.Icon_Remove();
  }
  p_.st.Urgent_Run_Active = false;
  Tray_Tip_Set(p_, "title_msg1");
  // Just one timer resumes the cycle: Timer_Later when a "later" value is stored, Timer1 when
  // there is none.
  if (common::Center_Ini_Read("userinfo", "later").empty())
    p_.Main_Form.Timer1.Enabled = true;
  else
    p_.Main_Form.Timer_Later.Enabled = true;
  Hide();
  Unload();
}

void frm_End::Form_KeyUp(int& KeyCode, int Shift) { Alt_F4_Key(p_, *this, KeyCode, Shift); }

}  // namespace traycenter
