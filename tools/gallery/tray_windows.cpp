// ncu-traywindows: the tray program's windows as real windows on the current machine
// (NCU_MACHINE), filled from a sample item list, each where the program opens it: the popup's
// install offer at the tray, the download checklist with drivers, software and Windows updates
// (an urgent one in red, a long description, an item on the CD), the same list scrolled, the
// prerequisite question, the install checklist, the start window, the two end notices, the
// insert-CD question, the option dialog, the program information, the urgent window as the
// icon's click shows it and the install window.
//   ncu-traywindows                    shows them one after the other; closing each goes on
//   ncu-traywindows --screenshots DIR  saves each as DIR/<name>.png and goes on by itself
#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/App_Path.h"
#include "common/user_Msg.h"
#include "forms/qt/display.h"
#include "tools/gallery/tool_start.h"
#include "platform/file.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "tools/skins/skins.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/msgShow.h"
#include "traycenter/user_Msg.h"

namespace {

// A folder of its own, so that the samples never touch the machine's own lists.
constexpr const char* kInst = "C:\\Program Files\\Norvik\\gallery\\";
constexpr int kKoreanLcid = 1042;
constexpr int kShotTimeoutMs = 5000;

struct Sample {
  const char* id;
  const char* priority;
  const char* source;
  const char* condition;
  const char* title[2];  // Korean, English
  const char* desc[2];
};

const Sample kSamples[] = {
    {"070301_D_LAN",
     "1",
     "NETWORK",
     "",
     {"무선 랜 드라이버", "Wireless LAN driver"},
     {"무선 연결이 끊기는 문제를 고칩니다.", "Fixes dropped wireless connections."}},
    {"070302_D_AUDIO",
     "4",
     "NETWORK",
     "",
     {"오디오 드라이버", "Audio driver"},
     {"소리가 나지 않는 문제를 고칩니다.@@@설치 후 다시 시작하세요.",
      "Fixes missing sound.@@@Restart after the installation."}},
    {"070303_S_POWER",
     "2",
     "CD",
     "070304_W_KB900010",
     {"전원 관리 프로그램", "Power manager"},
     {"배터리 사용 시간을 늘립니다.", "Makes the battery last longer."}},
    {"070304_W_KB900010",
     "1",
     "NETWORK",
     "",
     {"Windows 보안 업데이트 KB900010", "Security update KB900010"},
     {"보안 문제를 해결합니다.", "Resolves a security issue."}},
    {"070305_W_KB900011",
     "1",
     "NETWORK",
     "",
     {"Windows 업데이트 KB900011", "Update KB900011"},
     {"안정성을 높입니다.", "Improves stability."}},
};

std::string attr(const std::string& name, const std::string& value) { return " " + name + "=\"" + value + "\""; }

// The sample item list and catalogue in the install folder.
bool write_samples(bool korean) {
  const int lang = korean ? 0 : 1;
  std::string list = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n";
  std::string down = list;
  for (const Sample& s : kSamples) {
    list += "<item" + attr("id", s.id) + attr("detect", "x") + attr("webselect", "0") + attr("downselect", "1") +
            attr("curselect", "1") + attr("setupselect", "1") + attr("download", "1") + attr("runsetup", "0") +
            attr("setup", "0") + attr("setupsrc", "") + attr("srvdate", "") + attr("patch", "2") +
            attr("fileupchk", "0") + attr("filesrc", s.source) + "/>\r\n";
    down += "<user_update" + attr("up_listid", s.id) + attr("up_priority", s.priority) +
            attr("up_condition", s.condition) + attr("up_reasontitle", s.title[lang]) +
            attr("up_reasondesc", s.desc[lang]) + attr("up_reasondesc_up", "") + attr("up_patch", "0") +
            attr("up_typever", "5.10.1") + attr("up_filesize", "4404019") + "/>\r\n";
  }
  return plat::write_file(std::string(kInst) + "up_list_1.xml", list + "</root>\r\n") &&
         plat::write_file(std::string(kInst) + "up_down.xml", down + "</root>\r\n");
}

bool prepare(bool korean, std::string& why) {
  plat::make_dirs(kInst);
  common::App_Path_Set(std::string(kInst).substr(0, std::string(kInst).size() - 1));
  std::ifstream in(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml", std::ios::binary);
  const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (table.empty() || !plat::write_file(std::string(kInst) + "msg_lang.xml", table)) {
    why = "cannot put msg_lang.xml into the install folder";
    return false;
  }
  const std::string img = plat::host_path(std::string(kInst) + "html\\img").string();
  if (!skins::write_skins(img, why)) return false;
  if (!write_samples(korean)) {
    why = "cannot write the sample lists";
    return false;
  }
  return true;
}

// The whole screen, to show where a window opens.
void screen(const std::string& dir, const char* name) {
  gallery::save_image(forms::qt::grab_screen(0, 0, plat::get_system_metrics(plat::SM_CXSCREEN),
                                             plat::get_system_metrics(plat::SM_CYSCREEN)),
                      dir, name);
}

}  // namespace

int main(int argc, char** argv) {
  gallery::Form_Shots shots;
  if (const int code = gallery::tool_start(argc, argv, "ncu-traywindows", shots.dir)) return code;
  const int code = forms::Program_Main([&] {
    const bool korean = plat::user_default_lcid() == kKoreanLcid;
    std::string why;
    if (!prepare(korean, why)) {
      std::fprintf(stderr, "ncu-traywindows: %s\n", why.c_str());
      forms::End(1);
    }
    traycenter::Tray_Program p;
    p.e.Inst_Path = kInst;
    p.st.Lang_Name = korean ? "Korean" : "English";

    // The popup's install offer, slid up to its rest at the tray.
    traycenter::Update_Popup_Show(p, "opt2_msg1");
    forms::run_until([&] { return p.Popup.Visible.get(); }, kShotTimeoutMs);
    shots.save(p.Popup, "popup");
    if (!shots.dir.empty()) screen(shots.dir, "popup-screen");
    p.Trans.Unload();
    p.Popup.Unload();

    // The download checklist, then scrolled to the Windows updates.
    traycenter::Down_Label_Set(p.Down);
    p.Down.Load();
    forms::advance(150);
    shots.save(p.Down, "checklist-down");
    if (!shots.dir.empty()) {
      // The window on its backdrop, as the screen shows them.
      gallery::save_image(forms::qt::grab_screen(p.Trans.Left / forms::TwipsPerPixel,
                                                 p.Trans.Top / forms::TwipsPerPixel,
                                                 p.Trans.Width / forms::TwipsPerPixel + 10,
                                                 p.Trans.Height / forms::TwipsPerPixel + 10),
                          shots.dir, "checklist-down-backdrop");
    }
    if (p.Down.Loaded()) {
      p.Down.VScroll1.Value = 2;
      shots.save(p.Down, "checklist-down-scrolled");
      p.Down.VScroll1.Value = 0;
    }
    // Unticking the Windows update asks about the software that needs it.
    if (p.Down.Loaded()) {
      if (!shots.dir.empty()) {
        forms::qt::when_shown([&]() -> QWidget* { return forms::qt::window_of(p.MsgConShow); },
                              [&](QWidget*) {
                                const std::string path = shots.dir + "/checklist-question.png";
                                const bool ok = forms::qt::save_screenshot(p.MsgConShow, path);
                                std::printf("%s %s\n", ok ? "saved" : "could not save", path.c_str());
                                // Where it opens: centred on the checklist.
                                screen(shots.dir, "checklist-question-screen");
                                p.MsgConShow.img_No.click();
                              },
                              kShotTimeoutMs);
      }
      for (int i = 0; i < p.Down.List1.ListCount(); ++i) {
        if (p.Down.List1.List(i) != "070304_W_KB900010") continue;
        // A click of the mouse on the row's box, scrolled to the top, as a person does it.
        p.Down.VScroll1.Value = i;
        forms::Do_Events();
        if (QWidget* w = forms::qt::window_of(p.Down); w && !shots.dir.empty()) {
          const forms::CheckBox& box = p.Down.Check1(i);
          forms::qt::click_at(w, (p.Down.Picture1.Left + box.Left) / forms::TwipsPerPixel + 8,
                              (p.Down.Picture1.Top + box.Top + box.Height / 2) / forms::TwipsPerPixel);
        } else {
          p.Down.Check1(i).toggle();
        }
        std::printf("after the question the row is %s\n", p.Down.Check1(i).Value == 1 ? "ticked" : "unticked");
      }
      p.Down.Img_Exit.click();
    }

    // The install checklist.
    traycenter::Detail_Label_Set(p.Update_Detail);
    p.Update_Detail.Load();
    forms::advance(150);
    shots.save(p.Update_Detail, "checklist-install");
    if (p.Update_Detail.Loaded()) p.Update_Detail.Img_Exit.click();

    // The start window and the end notices.
    traycenter::Start_Label_Set(p.Update_Start);
    p.Update_Start.Load();
    forms::advance(150);
    shots.save(p.Update_Start, "start");
    if (!shots.dir.empty()) screen(shots.dir, "start-screen");
    if (p.Update_Start.Loaded()) p.Update_Start.Img_Exit.click();

    traycenter::End_Label_Set(p.Update_End);
    p.Update_End.Load();
    forms::advance(150);
    shots.save(p.Update_End, "end");
    p.Trans.Hide();
    p.Trans.Unload();
    p.Update_End.Unload();

    p.End_Form.Show();
    forms::advance(150);
    shots.save(p.End_Form, "end-plain");
    p.End_Form.Unload();

    // The insert-CD question of the install run.
    p.MsgCDShow.Label1.Caption = common::Lang_Msg_Get("user_cd_msg1");
    p.MsgCDShow.Label2.Caption = common::Lang_Msg_Get("user_cd_msg2");
    if (!shots.dir.empty()) {
      forms::qt::when_shown([&]() -> QWidget* { return forms::qt::window_of(p.MsgCDShow); },
                            [&](QWidget*) {
                              const std::string path = shots.dir + "/cd-question.png";
                              const bool ok = forms::qt::save_screenshot(p.MsgCDShow, path);
                              std::printf("%s %s\n", ok ? "saved" : "could not save", path.c_str());
                              p.MsgCDShow.img_No.click();
                            },
                            kShotTimeoutMs);
    }
    p.MsgCDShow.Ask(nullptr);

    // The option dialog and the program information, centred on the screen.
    p.st.Command_Line = "";
    p.Option.Load();
    forms::advance(150);
    shots.save(p.Option, "option");
    if (!shots.dir.empty()) screen(shots.dir, "option-screen");
    if (p.Option.Loaded()) p.Option.cmd_Cancle.click();
    p.Info.Show();
    forms::advance(150);
    shots.save(p.Info, "info");
    if (!shots.dir.empty()) screen(shots.dir, "info-screen");
    if (p.Info.Loaded()) p.Info.cmd_Ok.click();

    // The urgent window as the icon's left click brings it up while it downloads: filled by
    // the urgent check from the sample's urgent item, its run not started.
    p.server.Online_Flag = true;
    p.Main_Form.Top_Priority_Check();
    for (forms::Timer* t : {&p.Pri.Timer1, &p.Pri.Timer3}) t->Enabled = false;
    if (p.st.Urgent_Run_Active) {
      forms::tray().send(forms::WM_LBUTTONUP);
      shots.save(p.Pri, "urgent");
      if (!shots.dir.empty()) screen(shots.dir, "urgent-screen");
      p.Trans.Unload();
      p.Pri.Unload();
      p.st.Urgent_Run_Active = false;
    }

    // The install window with the sample titles, its run not started.
    traycenter::Updating_Labels_Set(p.Updating);
    p.Updating.Load();
    p.Updating.Timer1.Enabled = false;
    p.Updating.Title_List.set_Text(korean ? "무선 랜 드라이버\r\n오디오 드라이버"
                                          : "Wireless LAN driver\r\nAudio driver");
    p.Updating.Move((plat::get_system_metrics(plat::SM_CXMAXIMIZED) * forms::TwipsPerPixel - p.Updating.Width) / 2,
                    (plat::get_system_metrics(plat::SM_CYMAXIMIZED) * forms::TwipsPerPixel - p.Updating.Height) / 2);
    p.Backdrop_Show(p.Updating, "frmupdating");
    shots.save(p.Updating, "install");
    p.Trans.Unload();
    p.Updating.Unload();
    forms::End(0);
  });
  forms::qt::stop_display();
  return code;
}
