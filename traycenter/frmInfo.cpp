/*
 * Shows the version box and handles the server's notices. The box takes its texts and the stored
 * file version afresh at each load. Separately, Server_Notice_Read copies the notices that apply
 * to this machine from msgread.xml into okmsg.xml, and Notice_Text_Get reads one message text from
 * msg_lang.xml.
 */
#include "traycenter/frmInfo.h"

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "common/modLcidCp.h"
#include "common/user_Msg.h"
#include "common/vbXML.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "traycenter/Tray_Program.h"

namespace traycenter {

frmInfo::frmInfo(Tray_Program& p) : Form("frmInfo"), p_(p) {
  BorderStyle = forms::vbFixedSingle;
  ShowInTaskbar = false;
  StartUpPosition = forms::vbStartUpScreen;
  MinButton = false;
  MaxButton = false;
  Width = 5400;
  Height = 2280;
  Image1.Move(240, 240, 480, 480);
  lbl_Ver.Move(960, 300, 4200, 600);
  lbl_Ver.WordWrap = true;
  lbl_Ver.ForeColor = forms::RGB(0, 0, 255);
  lbl_Ver.Font.Bold = true;
  cmd_Ok.Move(3945, 1200, 1215, 375);
  // Enter and Esc close it as OK does.
  cmd_Ok.Default = true;
  cmd_Ok.Cancel = true;
  cmd_Ok.Click = [this] {
    Hide();
    Unload();
  };
}

void frmInfo::Form_Load() {
  common::Logo_Image_Load(*this, p_.st.Lang_Name, p_.e.Inst_Path);
  Caption = common::Lang_Msg_Get("info_msg1");
  lbl_Ver.Caption = common::Lang_Msg_Get("title_msg1") + " (" + common::Lang_Msg_Get("info_msg2") + " - " +
                    common::Center_Ini_Read("userinfo", "filever") + ")";
  cmd_Ok.Caption = common::Lang_Msg_Get("info_msg3");
  // Topmost just long enough to come to the front; Form_Activate takes it off again.
  TopMost = true;
}

void frmInfo::Form_Activate() {
  TopMost = false;
  if (cmd_Ok.Enabled && cmd_Ok.Visible) cmd_Ok.SetFocus();
}

// ---- notices ----

namespace {

// The version a notice's msg_ver list is matched against: the installed program files'
// version, as whole comma parts of the list.
bool Version_Listed(std::string_view list, std::string_view version) {
  // An unknown version matches nothing, not even an empty part of the list.
  if (version.empty()) return false;
  for (const std::string& part : plat::split(list, ','))
    if (plat::trim(part) == version) return true;
  return false;
}

// A plain substring search, looser than Version_Listed: version "1.2" is found inside "1.20,1.3"
// here, but is not a whole part of that list there.
bool Contains(std::string_view list, std::string_view value) {
  return !value.empty() && list.find(value) != std::string_view::npos;
}

}  // namespace

// Appends to what okmsg.xml already holds, without comparing entries, so a second call over the
// same msgread.xml adds its notices again. If okmsg.xml cannot be loaded or has no root, nothing
// is written.
void Server_Notice_Read(Tray_Program& p) {
  const std::string folder = common::App_Path();
  plat::XmlDoc in, ok;
  in.load(plat::win_join(folder, "msgread.xml"));
  const std::string ok_path = plat::win_join(folder, "okmsg.xml");
  if (!ok.load(ok_path) || !ok.root()) return;
  const std::string version = plat::trim(common::Center_Ini_Read("userinfo", "filever"));
  for (const auto& x : in.select_all("//msg_user")) {
    const pugi::xml_node n = x.node();
    const auto a = [&](const char* name) { return plat::xml_attr(n, name); };
    // Exactly "True" in msg_all lets a notice through at once; otherwise language, system, machine
    // kind and version must all match, and an empty value on either side fails.
    const bool applies = a("msg_all") == "True" ||
                         (Contains(a("msg_lang"), p.st.Lang_Name) && Contains(a("msg_os"), p.e.Os_Code) &&
                          Contains(a("msg_deno"), p.e.Machine_Kind) && Version_Listed(a("msg_ver"), version));
    if (!applies) continue;
    // The copy carries three attributes; the targeting ones have done their work and are left
    // behind.
    pugi::xml_node add = ok.root().append_child("msg_user");
    for (const char* name : {"msg_msg", "msg_dt", "msg_ds"}) plat::xml_set_attr(add, name, a(name));
  }
  ok.save(ok_path);
}

std::string Notice_Text_Get() {
  common::vbXML reader;
  reader.OpenXML(plat::win_join(common::App_Path(), "msg_lang.xml"), 0);
  return reader.ReadNode("//KOR/MSG1");
}

}  // namespace traycenter
