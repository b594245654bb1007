// ncu-pagerun: shows one page of the machine's install folder headless, as the main program's
// browser shows it: the page root is the install folder's html\ folder, the page's objects
// are created through the registered libraries, and the loop runs until a document has
// completed and no further navigation is pending (a control may send its page on).
//
//   ncu-pagerun PAGE [--main] [--show ID]... [--click ID]...
//                         PAGE below <inst_path>html\ ("update\update_find.htm")
//   --main                a window with the main program's caption stands in for its window
//                         (the agent's popups are shown over it and lock it)
//   --show ID             after the load and after each click: the text of the element ID
//   --click ID            after the load, in order: a click on the element ID as a person
//                         would make it (a member it calls runs to its end first), then the
//                         loop run until the page is idle again
//
// It prints every completed document, every click and every script error; exit code 0 when
// a document completed (and every element to click was there), 1 on a bad command line, 2
// when none completed in time, 3 when an element to click is missing.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "forms/WebBrowser.h"
#include "forms/form.h"
#include "common/user_Msg.h"
#include "forms/loop.h"
#include "objhost/host.h"
#include "platform/path.h"
#include "platform/text.h"
#include "tools/cli.h"

namespace {

// How long a page may take before the tool gives up on it.
constexpr int64_t kPageLimitMs = 120 * 1000;

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kUsage =
      "usage: ncu-pagerun PAGE [--main] [--show ID]... [--click ID]...   (a page below <inst_path>html\\)\n";
  if (cli::help_asked(argc, argv)) return cli::usage(kUsage, true, 1);
  if (argc < 2 || !cli::is_name(argv[1])) return cli::usage(kUsage, false, 1);
  std::vector<std::string> shows, clicks;
  bool main_window = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--main")
      main_window = true;
    else if ((a == "--show" || a == "--click") && i + 1 < argc)
      (a == "--show" ? shows : clicks).push_back(argv[++i]);
    else
      return cli::usage(kUsage, false, 1);
  }
  const std::string inst = common::Center_Ini_Read("autoplay", "inst_path");
  if (inst.empty()) {
    std::cerr << "ncu-pagerun: the settings file names no install folder ([autoplay] inst_path)\n";
    return 1;
  }
  // The tool stands in for the main program, which lies in the install folder: the libraries
  // the page loads read their texts and helpers from their program's folder, so the tool
  // runs itself through a link there. It replaces itself (no child), so that whoever started
  // it holds the process that runs the page, and ending that process ends the page's work.
  const std::string program_folder = inst.back() == '\\' ? inst.substr(0, inst.size() - 1) : inst;
  const std::filesystem::path link = plat::host_path(inst + "ncu-pagerun");
  if (!plat::iequals(common::App_Path(), program_folder)) {
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(std::filesystem::canonical("/proc/self/exe"), link, ec);
    if (ec) {
      std::cerr << "ncu-pagerun: cannot place " << link << ": " << ec.message() << "\n";
      return 1;
    }
    argv[0] = const_cast<char*>(link.c_str());
    ::execv(link.c_str(), argv);
    std::cerr << "ncu-pagerun: cannot start " << link << "\n";
    return 1;
  }
  // The link goes when the page's work is done: the folder keeps no tool of ours.
  struct Link_Removal {
    std::filesystem::path link;
    ~Link_Removal() {
      std::error_code ec;
      if (std::filesystem::is_symlink(link, ec)) std::filesystem::remove(link, ec);
    }
  } link_removal{link};
  common::App_Path_Set(program_folder);
  objhost::set_page_root(inst + "html\\");

  forms::Form main("frmMain");
  if (main_window) {
    main.Caption = common::Lang_Msg_Get("title_msg1") + " Main Program";
    main.Show();
  }
  int completed = 0;
  forms::Form frm("frmPage");
  forms::WebBrowser WB(&frm, "WB");
  WB.DocumentComplete = [&](bool top_level, const std::string& url) {
    if (!top_level) return;
    ++completed;
    std::cout << "document complete: " << url << "\n";
  };
  WB.Navigate(inst + "html\\" + argv[1]);
  const bool done = forms::run_until([&] { return completed > 0 && !WB.Busy(); }, kPageLimitMs);
  auto show = [&] {
    for (const auto& id : shows) std::cout << "  " << id << ": " << WB.text(id) << "\n";
  };
  bool clicked = true;
  if (done) {
    show();
    for (const auto& id : clicks) {
      const bool there = WB.click(id);
      clicked = clicked && there;
      std::cout << "click: " << id << (there ? "" : " (no such element)") << "\n";
      forms::run_until([&] { return !WB.Busy(); }, kPageLimitMs);
      show();
    }
  }
  for (const auto& e : WB.script_errors()) std::cout << "script error: " << e << "\n";
  return !done ? 2 : clicked ? 0 : 3;
}
