#pragma once
// The main window in this test process: a machine with the install folder (auto-start folder
// and program folder alike), the text table msg_lang.xml, a few skin pictures, the program's
// values as the start leaves them, and the windows on the virtual clock.

#include <string>
#include <string_view>
#include <vector>

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "forms/testing.h"
#include "mainapp/Main_Program.h"
#include "mainapp/Main_Windows.h"
#include "platform/events.h"
#include "programs.h"
#include "temp_machine.h"

namespace windowtest {

inline const std::string kInst = "C:\\Program Files\\Norvik\\update\\";
inline const std::string kProg = "C:\\Program Files\\Norvik\\update";

inline constexpr const char* kMsgLang = R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <korean><title_msg1>Norvik K</title_msg1><altmsg3>Quit? (K)</altmsg3><usenet3>Network (K)</usenet3></korean>
  <english><title_msg1>Norvik</title_msg1><altmsg3>Quit the update center?</altmsg3><usenet1>Connected</usenet1>
  <usenet2>Not connected</usenet2><usenet3>Network</usenet3><usenet4>Use the network</usenet4>
  <usenet5>Do not use the network</usenet5><aniuse1>Animation</aniuse1><aniuse2>On</aniuse2>
  <aniuse3>Off</aniuse3></english>
</root>
)";

inline std::string Ini(std::string_view key) { return common::Center_Ini_Read("userinfo", key); }
inline void Ini_Set(std::string_view key, std::string_view value) { common::Center_Ini_Write("userinfo", key, value); }

// The URLs the main window's browser was sent to, oldest first.
inline std::vector<std::string> Navigations() {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("browser", "action", "navigate"))
    if (plat::event_field(e, "form") == "frmMain") out.push_back(plat::event_field(e, "url"));
  return out;
}

// A small bitmap of one colour (a skin picture the window can load).
std::string Bitmap(int w, int h, forms::Color c = forms::RGB(200, 200, 200));

struct Window_Machine {
  explicit Window_Machine(const char* facts = ncutest::kEnglishDesktop);
  ~Window_Machine();

  // Loads the main window (its load step) and runs the clock past its first show.
  void Load_And_Show();
  // A skin picture of image\<lang>\ present.
  void Skin(std::string_view file, std::string_view lang = "eng") const;

  ncutest::TempMachine m;
  forms::VirtualSession s;
  mainapp::Main_Program p;
  mainapp::Main_Windows w{p};
  mainapp::frmMain& main = w.Main;
};

}  // namespace windowtest
