// ncu-agentwindows: the web agent's windows as real windows on the current machine
// (NCU_MACHINE): the driver-update wait window with an item's title, its animation and the
// bar part of the way, the setup watch window while it watches an uninstaller, the version
// window, the download window part of the way through a file, the unpack wait window and
// the translucent overlay of the agent's popups.
//   ncu-agentwindows                    shows them one after the other; closing each goes on
//   ncu-agentwindows --screenshots DIR  saves each as DIR/<name>.png and goes on by itself
#include <QDir>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "common/App_Path.h"
#include "common/trans.h"
#include "forms/qt/display.h"
#include "tools/gallery/tool_start.h"
#include "platform/file.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "tools/skins/skins.h"
#include "webagent/agent_env.h"
#include "webagent/Frm_ver.h"
#include "webagent/frmSetupTmp.h"
#include "webagent/frmWaitTmp.h"
#include "webagent/item_run.h"
#include "webagent/popup.h"

namespace {

// A folder of its own, so that the samples never touch the machine's own files.
constexpr const char* kInst = "C:\\Program Files\\Norvik\\gallery\\";
constexpr int kKoreanLcid = 1042;
constexpr int kProgressMs = 3000;  // how long the windows run before they are shown

constexpr const char* kTexts[2] =
    {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><TITLE>Norvik Corvane Update</TITLE>"
     "<MSG NO=\"22\">이전 버전을 제거하고 있습니다.</MSG><MSG NO=\"23\">잠시 기다려 주십시오.</MSG>"
     "<MSG NO=\"9\">압축을 풀고 있습니다.</MSG><MSG NO=\"12\">잠시 기다려 주십시오.</MSG></root>",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><TITLE>Norvik Corvane Update</TITLE>"
     "<MSG NO=\"22\">Removing the old version.</MSG><MSG NO=\"23\">Please wait.</MSG>"
     "<MSG NO=\"9\">Unpacking the update.</MSG><MSG NO=\"12\">Please wait.</MSG></root>"};

constexpr const char* kLocTexts[2] =
    {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<STRINGS><LOCALIZE><HTML_4 NO=\"1\">버전 정보</HTML_4>"
     "<HTML_4 NO=\"2\">버전</HTML_4><HTML_4 NO=\"3\">모델</HTML_4><HTML_4 NO=\"4\">업데이트 센터</HTML_4>"
     "<HTML_4 NO=\"5\">Norvik. All rights reserved.</HTML_4></LOCALIZE></STRINGS>",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<STRINGS><LOCALIZE><HTML_4 NO=\"1\">About</HTML_4>"
     "<HTML_4 NO=\"2\">version</HTML_4><HTML_4 NO=\"3\">Model</HTML_4><HTML_4 NO=\"4\">Update Center</HTML_4>"
     "<HTML_4 NO=\"5\">Norvik. All rights reserved.</HTML_4></LOCALIZE></STRINGS>"};

bool prepare(bool korean, std::string& why) {
  plat::make_dirs(kInst);
  common::App_Path_Set(std::string(kInst).substr(0, std::string(kInst).size() - 1));
  std::ifstream in(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml", std::ios::binary);
  const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (table.empty() || !plat::write_file(std::string(kInst) + "msg_lang.xml", table) ||
      !plat::write_file(std::string(kInst) + "brow_string.xml", kTexts[korean ? 0 : 1]) ||
      !plat::write_file(std::string(kInst) + "loc_strings.xml", kLocTexts[korean ? 0 : 1])) {
    why = "cannot put the text tables into the install folder";
    return false;
  }
  return skins::write_skins(plat::host_path(std::string(kInst) + "html\\img").string(), why);
}

}  // namespace

int main(int argc, char** argv) {
  gallery::Form_Shots shots;
  if (const int code = gallery::tool_start(argc, argv, "ncu-agentwindows", shots.dir)) return code;
  const int code = forms::Program_Main([&] {
    const bool korean = plat::user_default_lcid() == kKoreanLcid;
    std::string why;
    if (!prepare(korean, why)) {
      std::fprintf(stderr, "ncu-agentwindows: %s\n", why.c_str());
      forms::End(1);
    }
    webagent::Agent a;
    a.inst_dir = kInst;
    webagent::Win_Folders_Load(a);
    a.html_dir = std::string(kInst) + "html\\";
    a.img_lang = korean ? "kor" : "eng";
    webagent::Msg_Doc_Load(a, std::string(kInst) + "brow_string.xml");
    const int left = 120 * forms::TwipsPerPixel, top = 60 * forms::TwipsPerPixel;

    // The driver-update wait window: shown without its install step, the bar on its way.
    {
      webagent::frmWaitTmp w(a);
      w.Title_List.set_Text(korean ? "무선 랜 드라이버" : "Wireless LAN driver");
      w.hw_id.Text = "not found";
      w.Move(left, top);
      w.Show();
      w.Timer1.Enabled = false;
      forms::advance(kProgressMs);
      shots.save(w, "agent-driver-wait");
      w.Unload();
    }
    // The setup watch window while an uninstaller runs: its watch held, the bar on its way.
    {
      webagent::frmSetupTmp w(a);
      w.find_txt.Text = "uninst.exe";
      w.time_length.Text = "20";
      w.Label2.Caption = webagent::Msg_Text_Get(a, "MSG", "22");
      w.Move(left, top);
      w.Show();
      w.Timer1.Enabled = false;
      forms::advance(kProgressMs);
      shots.save(w, "agent-setup-watch");
      w.Unload();
    }
    // The download window a third of the way through one item (its run not started).
    {
      a.down.Run_Mode = "down";
      a.down.Down_Stop = true;
      webagent::DownTmp_Captions_Load(a);
      webagent::frmDownTmp& w = webagent::Windows_Of(a).down;
      w.List1.AddItem("080308_D_LAN");
      w.Title_List.set_Text(korean ? "랜 드라이버 업데이트" : "LAN driver update");
      w.lbl_Title.Caption = w.Title_List.Text();
      w.lbl_downPro.Caption = w.lbl_downPro.Caption.get() + " ( 1 / 1 => 1.79 MB )";
      w.lbl_Per.Caption = "33%";
      w.lbl_Downsize.Caption = "0.59 MB / 1.79 MB";
      w.lbl_RemainTime.Caption = std::string(korean ? "4초" : "4 Seconds") + " " + w.lbl_Remain.Caption.get();
      w.Pic_PicPrg.Width = 33 * webagent::frmDownTmp::kBarPixels / 100 * forms::TwipsPerPixel;
      w.Move(left, top);
      w.Show();
      forms::advance(500);
      shots.save(w, "agent-download");
      w.Unload();
    }
    // The unpack wait window (its command empty: nothing runs, it stays until it is closed).
    {
      webagent::frm_wait& w = webagent::Windows_Of(a).wait;
      w.Move(left, top);
      w.Show();
      w.Timer1.Enabled = false;
      forms::advance(500);
      shots.save(w, "agent-unpack-wait");
      w.Unload();
    }
    // The overlay of the download window (alpha 180; no window requested here).
    {
      a.popup.Popup_Request.clear();
      webagent::frmPopup& w = webagent::Windows_Of(a).overlay;
      w.Load();
      common::Layered_Style_Set(w.hWnd());
      common::Layered_Alpha_Set(w.hWnd(), webagent::frmPopup::kAlphaDownload);
      w.Move(left, top);
      w.Show();
      w.Timer1.Enabled = false;
      forms::advance(500);
      shots.save(w, "agent-overlay");
      w.Unload();
    }
    // The version window with the version and model of the settings file.
    {
      webagent::Frm_ver w(a);
      w.Show();
      forms::advance(500);
      shots.save(w, "agent-version");
      w.Unload();
    }
  });
  forms::qt::stop_display();
  return code;
}
