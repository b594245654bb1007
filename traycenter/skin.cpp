#include "traycenter/skin.h"

#include "common/get_userinfo.h"
#include "common/user_Msg.h"
#include "traycenter/Tray_Program.h"

namespace traycenter {

std::string Skin_Folder(const Tray_Program& p) {
  return p.e.Inst_Path + (p.st.Lang_Name == "Korean" ? "html\\img\\kor\\" : "html\\img\\eng\\");
}

void Alt_F4_Quit(Tray_Program& p, forms::Form& f, const char* question_key) {
  const std::string title = common::Lang_Msg_Get("title_msg1");
  if (forms::MsgBox(title + " " + common::Lang_Msg_Get(question_key), forms::vbYesNo + forms::vbQuestion, title) !=
      forms::vbYes)
    return;
  f.Hide();
  common::Center_Ini_Write("userinfo", "current", "");
  common::Center_Ini_Write("userinfo", "batchsetup", "");
  p.Icon_Remove();
  f.Unload();
  forms::End();
}

}  // namespace traycenter
