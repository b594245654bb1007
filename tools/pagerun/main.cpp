// ncu-pagerun: shows one page of the machine's install folder headless, as the main program's
// browser shows it: the page root is the install folder's html\ folder, the page's objects
// are created through the registered libraries, and the loop runs until a document has
// completed and no further navigation is pending (a control may send its page on).
//
//   ncu-pagerun PAGE [--click ID]...
//                         PAGE below <inst_path>html\ ("update\update_find.htm"); each
//                         --click presses the element ID of the page once it has completed,
//                         as a person would, in the order given; the tool then ends without
//                         following a navigation the presses asked for
//
// It prints every completed document, every press and every script error; exit code 0 when
// a document completed (and every element to press was there), 1 on a bad command line, 2
// when none completed in time, 3 when an element to press is missing.

#include <iostream>
#include <string>
#include <vector>

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "forms/WebBrowser.h"
#include "forms/form.h"
#include "forms/loop.h"
#include "objhost/host.h"

namespace {

// How long a page may take before the tool gives up on it.
constexpr int64_t kPageLimitMs = 120 * 1000;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> clicks;
  for (int i = 2; i < argc; i += 2) {
    if (std::string(argv[i]) != "--click" || i + 1 >= argc) {
      clicks.clear();
      argc = 0;
      break;
    }
    clicks.emplace_back(argv[i + 1]);
  }
  if (argc < 2) {
    std::cerr << "usage: ncu-pagerun PAGE [--click ID]...   (a page below <inst_path>html\\)\n";
    return 1;
  }
  const std::string inst = common::Center_Ini_Read("autoplay", "inst_path");
  if (inst.empty()) {
    std::cerr << "ncu-pagerun: the settings file names no install folder ([autoplay] inst_path)\n";
    return 1;
  }
  // The tool stands in for the main program, which lies in the install folder.
  common::App_Path_Set(inst.back() == '\\' ? inst.substr(0, inst.size() - 1) : inst);
  objhost::set_page_root(inst + "html\\");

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
  bool pressed = true;
  for (const auto& id : clicks) {
    if (!done) break;
    // A member that the press calls runs to its end before the press returns.
    const bool there = WB.click(id);
    pressed = pressed && there;
    std::cout << "pressed: " << id << (there ? "" : " (not on the page)") << "\n";
  }
  for (const auto& e : WB.script_errors()) std::cout << "script error: " << e << "\n";
  return !done ? 2 : pressed ? 0 : 3;
}
