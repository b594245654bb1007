// ncumachine downlist and install-item: the web agent's download list and the install of one
// item of its lists, run on the machine as the agent's classes run them for a page.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/App_Path.h"
#include "common/System.h"
#include "common/get_userinfo.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "webagent/agent.h"
#include "webagent/agent_env.h"
#include "webagent/down_list.h"
#include "webagent/item_actions.h"

namespace {

// The agent lies in the install folder, which is its program folder. Empty when the settings
// file names none.
std::string agent_folder() {
  const std::string inst = common::Center_Ini_Read("autoplay", "inst_path");
  if (inst.empty()) std::cerr << "ncumachine: the settings file names no install folder ([autoplay] inst_path)\n";
  common::App_Path_Set(inst);
  return inst;
}

void print_document(const std::string& path) {
  plat::XmlDoc doc;
  if (!doc.load(path)) {
    std::cout << path << ": (none)\n";
    return;
  }
  std::cout << path << "\n";
  std::ostringstream text;
  doc.doc().save(text, "  ", pugi::format_indent | pugi::format_no_declaration);
  std::cout << text.str();
}

// The list file of an item type, as the run class picks it.
const char* list_of(const std::string& type) {
  if (type == "1") return "driver_g.XML";
  if (type == "2") return "software.XML";
  if (type == "3") return "w_update.XML";
  return nullptr;
}

}  // namespace

// ncumachine downlist: the download list built afresh (the marks kept), then both files.
int cmd_downlist(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::cerr << "usage: ncumachine [-m DIR] downlist\n";
    return 2;
  }
  const std::string inst = agent_folder();
  if (inst.empty()) return 1;
  webagent::Agent a;
  webagent::Inst_Paths_Load(a);
  a.inst_dir = inst;  // the download-list class takes the folder as stored
  webagent::Make_DownList(a);
  print_document(a.inst_dir + std::string(webagent::kDownListFile));
  print_document(a.inst_dir + std::string(webagent::kDownUsedFile));
  return 0;
}

// ncumachine install-item TYPE DETECT: one item of the driver (1), software (2) or Windows
// update (3) list installed by its detect text; exit code 0 only when it was installed.
int cmd_install_item(const std::vector<std::string>& args) {
  if (args.size() != 2 || !list_of(args[0])) {
    std::cerr << "usage: ncumachine [-m DIR] install-item 1|2|3 DETECT\n";
    return 2;
  }
  if (plat::trim(args[1], " ").empty()) return 1;
  if (agent_folder().empty()) return 1;
  webagent::Agent a;
  webagent::Inst_Paths_Load(a);
  a.job_type = std::stoi(args[0]);
  if (webagent::Process_Run_Check("batchsetup.exe")) {
    webagent::Show_Error_Msg(a, 11);
    std::cerr << "ncumachine: the batch setup program runs; nothing installed\n";
    return 1;
  }
  webagent::Img_Lang_Set(a, webagent::Center_Ini_Read(a, "OS", "UI_lang"));
  if (a.img_lang == "etc") a.img_lang = "eng";
  int16_t major = 0, minor = 0;
  common::System().WinVer(major, minor, a.os_name);
  a.os_code = webagent::Os_Short_Code(a);
  const std::string list = a.inst_dir + list_of(args[0]);
  const bool installed = webagent::Catalog_Item_Install(a, list, args[1], 1);
  std::cout << (installed ? "installed: " : "not installed: ") << args[1] << " (" << list << ")\n";
  return installed ? 0 : 1;
}
