#include "traycenter/frmMsgShow.h"

#include "common/modLcidCp.h"
#include "common/user_Msg.h"
#include "traycenter/Tray_Program.h"

namespace traycenter {

frmMsgShow::frmMsgShow(Tray_Program& p) : Form("frmMsgShow"), p_(p) {
  BorderStyle = forms::vbFixedDialog;
  ShowInTaskbar = false;
  // The close entry of the system menu is removed: only the two buttons answer.
  ControlBox = false;
  Command1.Click = [this] {
    p_.st.Dialog_Answer = 1;
    Unload();
  };
  Command2.Click = [this] {
    p_.st.Dialog_Answer = 0;
    Unload();
  };
}

void frmMsgShow::Form_Load() {
  Caption = common::Lang_Msg_Get("title_msg1");
  common::Logo_Image_Load(*this, p_.st.Lang_Name, p_.e.Inst_Path);
}

void frmMsgShow::Form_Activate() { Command1.SetFocus(); }

}  // namespace traycenter
