/*
 * Shows the end notice, adding its label and backdrop on the timer tick, and on OK clears the
 * run's marks and ends the program.
 */
#include "traycenter/frmUpdate_End.h"

#include "common/get_userinfo.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/skin.h"

namespace traycenter {

frmUpdate_End::frmUpdate_End(Tray_Program& p) : End_Notice(p, "frmUpdate_End", true) {}

void frmUpdate_End::Timer1_Timer() {
  Timer1.Enabled = false;
  lbl_label_1.Visible = true;
  TopMost = false;
  p_.Backdrop_Show(*this, "frmUpdateend");
}

void frmUpdate_End::ok_click() {
  p_.Trans.Hide();
  Hide();
  // Both marks are emptied before the windows are unloaded and the program ends, so the next start
  // finds no run to continue.
  common::Center_Ini_Write("userinfo", "current", "");
  common::Center_Ini_Write("userinfo", "batchsetup", "");
  p_.Icon_Remove();
  forms::Do_Events();
  p_.Trans.Unload();
  Unload();
  forms::End();
}

void frmUpdate_End::Form_KeyUp(int& KeyCode, int Shift) { Alt_F4_Key(p_, *this, KeyCode, Shift); }

}  // namespace traycenter
