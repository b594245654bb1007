#pragma once
// A machine with the main program's install folder: the program, its rights probe, a text
// table whose numbered messages read "E<n>", a device list with a model and a pool whose CD
// element names the same model. Every process the test starts is ended by id afterwards.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "platform/events.h"
#include "platform/process.h"
#include "platform/window.h"
#include "programs.h"
#include "temp_machine.h"

namespace maintest {

inline const std::string kInst = "C:\\Program Files\\Norvik\\update\\";
inline const std::string kProg = "C:\\Program Files\\Norvik\\update";

// The main window's caption with the fixture's texts: title_msg1 and " Main Program".
inline const std::string kMainCaption = "Main Main Program";

inline std::string Quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

// Every message a start can show, numbered so that a test reads which one came.
inline constexpr const char* kTexts = R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <TITLE>Main</TITLE>
  <ERROR NO="3">E3</ERROR>
  <ERROR NO="4">E4</ERROR>
  <ERROR NO="5">E5</ERROR>
  <ERROR NO="6">E6</ERROR>
  <ERROR NO="9">E9</ERROR>
  <ERROR NO="12">E12</ERROR>
  <ERROR NO="17">E17</ERROR>
</root>
)";

inline std::string Driver_Xml(std::string_view model) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DRIVER_LIST><MODEL>" + std::string(model) +
         "</MODEL></DRIVER_LIST>\n";
}

inline std::string Pool_Xml(std::string_view model, std::string_view ver) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DRIVER_LIST><CD MODEL=\"" + std::string(model) + "\" VER=\"" +
         std::string(ver) + "\"/><LIST SYSNAME=\"" + std::string(model) + "\"/></DRIVER_LIST>\n";
}

inline std::string Ini(std::string_view section, std::string_view key) { return common::Center_Ini_Read(section, key); }
inline void Ini_Set(std::string_view section, std::string_view key, std::string_view value) {
  common::Center_Ini_Write(section, key, value);
}

// The texts of the message boxes shown so far, in order.
inline std::vector<std::string> Boxes() {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("msgbox")) out.push_back(plat::event_field(e, "text"));
  return out;
}

// The install folder with the program files that the main program reads.
struct Main_Machine {
  explicit Main_Machine(const char* facts = ncutest::kEnglishDesktop) : m(facts) {
    Ini_Set("autoplay", "inst_path", kInst);
    Ini_Set("autoplay", "autodir", kInst);
    m.write(kInst + "brow_string.xml", kTexts);
    m.write(kInst + "driver.xml", Driver_Xml("NT-R560"));
    m.write(kInst + "html\\pool\\eng\\driverpool.xml", Pool_Xml("NT-R560", "1.0.0.0"));
    m.write(kInst + "html\\pool\\kor\\driverpool.xml", Pool_Xml("NT-R560", "1.0.0.0"));
    m.write(kInst + "msg_lang.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><korean><title_msg1>K</title_msg1>"
            "<hw_msg2>Old Finder</hw_msg2></korean><english><title_msg1>Main</title_msg1>"
            "<hw_msg2>Old Finder</hw_msg2></english></root>\n");
    common::App_Path_Set(kProg);
  }
  ~Main_Machine() { common::App_Path_Set(""); }

  // Installs the main program and its rights probe as processes can start them.
  void install() const {
    ncutest::install_program(m, "tessaly", kInst + "tessaly.exe");
    ncutest::install_program(m, "langprobe", kInst + "langprobe.exe");
  }

  // Starts a program of the build under a name of the install folder; it runs until ended.
  plat::Process run_as(std::string_view bin, std::string_view name) const {
    ncutest::install_program(m, bin, kInst + std::string(name));
    return plat::start_process(Quoted(kInst + std::string(name)), plat::kShowHide);
  }

  // The shown main window of a process, by the caption the fixture's texts give it (a
  // second start's own window has it too, hidden, for a moment); 0 when none.
  static plat::Hwnd Main_Window_Of(int pid) {
    for (const auto& w : plat::enum_windows())
      if (w.pid == pid && w.caption == kMainCaption && w.visible) return w.hwnd;
    return 0;
  }

  // What a start came to: its exit code, and whether it passed its gates and lived on in its
  // main window (which the test then closed from outside, as another program would).
  struct Start_Result {
    uint32_t exit_code = 259;
    bool window = false;
  };

  // Starts the main program with the argument text and waits for its end; a start that
  // passed loads the main window, which gets WM_CLOSE. exit_code stays 259 when the process
  // still runs after timeout_ms.
  Start_Result start(std::string_view arguments, int timeout_ms = ncutest::kEventWaitMs) const {
    Start_Result r;
    plat::Process p = plat::start_process(Quoted(kInst + "tessaly.exe") + (arguments.empty() ? "" : " ") +
                                              std::string(arguments),
                                          plat::kShowHide);
    if (!p.valid()) return r;
    plat::Hwnd window = 0;
    ncutest::wait_until(
        [&] {
          window = Main_Window_Of(p.pid());
          return window != 0 || p.exit_code() != 259;
        },
        timeout_ms);
    if (window) {
      r.window = true;
      plat::post_message(window, plat::WM_CLOSE);
    }
    if (p.wait(timeout_ms)) r.exit_code = p.exit_code();
    return r;
  }

  ncutest::TempMachine m;
  ncutest::ProcessReaper reaper;
};

}  // namespace maintest
