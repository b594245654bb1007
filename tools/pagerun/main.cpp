// ncu-pagerun: shows one page of the machine's install folder headless, as the main program's
// browser shows it: the page root is the install folder's html\ folder, the page's objects
// are created through the registered libraries, and the loop runs until a document has
// completed and no further navigation is pending (a control may send its page on).
//
//   ncu-pagerun PAGE      PAGE below <inst_path>html\ ("update\update_find.htm")
//
// It prints every completed document and every script error; exit code 0 when a document
// completed, 1 on a bad command line, 2 when none completed in time.

#include <iostream>
#include <string>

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
  if (argc != 2) {
    std::cerr << "usage: ncu-pagerun PAGE   (a page below <inst_path>html\\)\n";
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
  for (const auto& e : WB.script_errors()) std::cout << "script error: " << e << "\n";
  return done ? 0 : 2;
}
