// ncu-mainwindows: the main program's window as a real window on the current machine
// (NCU_MACHINE): the main window on its shadow with the updates sub-menu open, its options
// panel, and the quit question over it. The browser is an empty frame here.
//   ncu-mainwindows                    shows them one after the other; closing each goes on
//   ncu-mainwindows --screenshots DIR  saves each as DIR/<name>.png and goes on by itself
#include <cstdio>
#include <fstream>
#include <string>

#include "common/App_Path.h"
#include "forms/qt/display.h"
#include "mainapp/Main_Program.h"
#include "mainapp/Main_Windows.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/sysinfo.h"
#include "tools/gallery/tool_start.h"
#include "tools/skins/skins.h"

namespace {

// A folder of its own, so that the samples never touch the machine's own files.
constexpr const char* kInst = "C:\\Program Files\\Norvik\\gallery\\";
constexpr int kKoreanLcid = 1042;

bool prepare(std::string& why) {
  plat::make_dirs(kInst);
  common::App_Path_Set(std::string(kInst).substr(0, std::string(kInst).size() - 1));
  std::ifstream in(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml", std::ios::binary);
  const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (table.empty() || !plat::write_file(std::string(kInst) + "msg_lang.xml", table)) {
    why = "cannot put the text table into the install folder";
    return false;
  }
  return skins::write_skins(plat::host_path(std::string(kInst) + "html\\img").string(), why) &&
         skins::write_skins(plat::host_path(std::string(kInst) + "image").string(), why,
                            std::string(NCU_SOURCE_DIR) + "/data/skins/main_skins.txt");
}

// The whole screen, to show the window on its shadow.
void screen(const std::string& dir, const char* name) {
  gallery::save_image(forms::qt::grab_screen(0, 0, plat::get_system_metrics(plat::SM_CXSCREEN),
                                             plat::get_system_metrics(plat::SM_CYSCREEN)),
                      dir, name);
}

}  // namespace

int main(int argc, char** argv) {
  gallery::Form_Shots shots;
  if (const int code = gallery::tool_start(argc, argv, "ncu-mainwindows", shots.dir)) return code;
  const int code = forms::Program_Main([&] {
    std::string why;
    if (!prepare(why)) {
      std::fprintf(stderr, "ncu-mainwindows: %s\n", why.c_str());
      forms::End(1);
    }
    mainapp::Main_Program p;
    p.Auto_Dir = kInst;
    p.Inst_Path = kInst;
    p.Inst_Html = std::string(kInst) + "html\\";
    p.Lang_Folder = plat::user_default_lcid() == kKoreanLcid ? "kor" : "eng";
    p.Start_Switch = "-tray";
    mainapp::Main_Windows w(p);
    w.Main.Load();
    forms::advance(mainapp::kFirstShowMs + 100);
    shots.save(w.Main, "main-window");
    if (!shots.dir.empty()) screen(shots.dir, "main-window-screen");
    // The options page's own panel.
    w.Main.img_But_Click(mainapp::kButOption);
    w.Main.img_M_But_Opt_Click(1);
    shots.save(w.Main, "main-options");
    // The quit question over the window: saved once it is up, then answered No.
    forms::Post([&] {
      forms::advance(400);
      if (!shots.dir.empty()) {
        forms::qt::wait_painted(forms::qt::window_of(w.Question));
        screen(shots.dir, "main-quit-screen");
        std::printf("saved %s/main-quit-screen.png\n", shots.dir.c_str());
        w.Question.img_No.click();
      }
    });
    mainapp::Quit_Ask(w);
    w.Main.Unload();
  });
  forms::qt::stop_display();
  return code;
}
