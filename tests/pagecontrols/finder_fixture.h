#pragma once
// The update finder's test machine: the data folder with the device list of a notebook
// (model NT-R560, one LAN device with driver 6.0.0), the local detection lists, the pages'
// settings file and an item list left from before; the local update server with the
// reachability marker and the model's catalogue cabinet; the cabinet expander installed.
// Every data file the finder may touch starts with a content of its own, so a test sees
// what was rewritten and what was left.

#include <dlfcn.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../engine/engine_fixtures.h"
#include "../engine/local_lists_fixtures.h"
#include "common/get_userinfo.h"
#include "engine/update_data.h"
#include "forms/testing.h"
#include "gcab.h"
#include "objhost/object.h"
#include "objhost/server.h"
#include "pagecontrols/updatectl/tessalyau.h"
#include "platform/file.h"
#include "platform/xml.h"
#include "programs.h"
#include "temp_machine.h"
#include "update_server.h"

namespace findertest {

using enginetest::kInst;
inline constexpr const char* kHtml = "C:\\Program Files\\Norvik\\update\\html\\";
inline constexpr const char* kLan = "PCI\\VEN_10EC&DEV_8136";
inline constexpr const char* kMasterXml =
    "<?xml version='1.0' encoding='utf-8'?>\r\n<PATHS><INST_HTML>x</INST_HTML>"
    "<web_detect>0</web_detect><web_run>0</web_run></PATHS>";
// What the files hold before a run.
inline constexpr const char* kOldItem = "OLD";
inline constexpr const char* kOldTemp = "PREV_TEMP";
inline constexpr const char* kOldDown = "PREV_DOWN";

// The catalogue: a newer LAN driver and a Windows update that apply to the notebook, and a
// driver for another system.
inline std::vector<engine::Update_Values> Applicable_Catalogue() {
  using enginetest::Record;
  return {Record({{"up_listid", "070101_W_KB900001"},
                  {"up_type", "W"},
                  {"up_typevds", "KB900001"},
                  {"up_install_con", ""},
                  {"up_install_str", ""},
                  {"up_devlang", enginetest::kAbsent}}),
          Record({{"up_listid", "070102_D_LAN"}, {"up_typevds", kLan}, {"up_typever", "9.0"}, {"up_patch", "2"}}),
          Record({{"up_listid", "070105_D_LAN"}, {"up_typevds", kLan}, {"up_typever", "9.0"}, {"up_os", "2000-PRO"}})};
}
inline const std::vector<std::string> kNewItems = {"070101_W_KB900001", "070102_D_LAN"};

// A catalogue of which nothing applies to the notebook.
inline std::vector<engine::Update_Values> Foreign_Catalogue() {
  return {enginetest::Record({{"up_listid", "070105_D_LAN"}, {"up_typevds", kLan}, {"up_os", "2000-PRO"}})};
}

// The local lists: a LAN driver and a tool that may be set up, and an audio driver whose
// setup flag says it may not. The CD items they give:
inline const std::vector<std::string> kCdItems = {"CD_D_Lan Driver", "CD_S_Tool"};

inline std::string One_Item_List(std::string_view id) {
  return "<?xml version='1.0' encoding='utf-8'?>\r\n<root><item id='" + std::string(id) +
         "' detect='x' webselect='1' downselect='1' curselect='1' setupselect='1' download='0' runsetup='0' "
         "setup='0' setupsrc='0' srvdate='070101000000' patch='0' /></root>";
}

// The site of the control: the navigations it asked for.
class Nav_Site : public objhost::Site {
 public:
  void navigate(std::string_view url) override { urls.emplace_back(url); }
  Box box() const override { return {}; }
  plat::Hwnd main_window() const override { return 0; }
  std::string document_path() const override { return std::string(kHtml) + "update\\update_find.htm"; }
  std::vector<std::string> urls;
};

class Param_Bag : public objhost::PropertyBag {
 public:
  std::map<std::string, std::string> values;
  bool Read(std::string_view name, objhost::Value& out) const override {
    auto it = values.find(std::string(name));
    if (it == values.end()) return false;
    out = objhost::Value::bstr(it->second);
    return true;
  }
};

struct Finder_Rig {
  ncutest::TempMachine machine;
  ncutest::ProcessReaper reaper;
  forms::VirtualSession session;
  ncutest::UpdateServer server;
  std::string lang = "0009";
  std::string model = "NT-R560";

  explicit Finder_Rig(std::string_view facts = ncutest::kEnglishDesktop, std::string_view lang_code = "0009")
      : machine(facts), lang(lang_code) {
    ncutest::install_program(machine, "extrac32", "C:\\WINDOWS\\system32\\extrac32.exe");
    common::Center_Ini_Write("autoplay", "inst_path", kInst);
    common::Center_Ini_Write("userinfo", "sitename", server.url());
    common::Center_Ini_Write("userinfo", "ipname", "127.0.0.1");
    for (auto [key, value] : {std::pair{"tessaly_job", "5"}, std::pair{"iconnect", "-"}, std::pair{"getsrv", "1"}})
      common::Center_Ini_Write("userinfo", key, value);
    write("driver.xml",
          enginetest::Driver_Xml({{std::string(kLan) + "&SUBSYS_30871043&REV_02", "6.0.0", "1-1-2007"}}, model));
    enginetest::Entry lan;
    enginetest::Entry audio;
    audio.tag = "AUDIO";
    audio.name = "Old Audio";
    audio.detect = "HDAUDIO\\\\FUNC_01&VEN_10EC&DEV_0880";
    audio.setup_sw = "2";
    enginetest::Entry tool;
    tool.tag = "SW";
    tool.name = "Tool";
    tool.detect = "Tool";
    tool.setup_sw = "0";
    write("driver_g.xml", enginetest::Local_List_Xml("DRIVER_LIST", {lan, audio}));
    write("software.xml", enginetest::Local_List_Xml("SOFTWARE_LIST", {tool}));
    write("html\\norvikmaster.xml", kMasterXml);
    write("up_list.xml", One_Item_List(kOldItem));
    write("up_temp.xml", enginetest::Catalogue_Xml({enginetest::Record({{"up_listid", kOldTemp}})}));
    write("up_down.xml", enginetest::Catalogue_Xml({enginetest::Record({{"up_listid", kOldDown}})}));
    server.put("/drvdata/check.dat", "ok");
    catalogue(Applicable_Catalogue());
  }

  void write(std::string_view name, std::string_view text) const {
    machine.write(std::string(kInst) + std::string(name), text);
  }
  std::string path(std::string_view name) const { return std::string(kInst) + std::string(name); }

  std::string cab_path() const { return "/drvdata/xml/" + lang + "/" + model + ".cab"; }
  // Serves the catalogue as the model's cabinet for a language (the user's by default). The
  // expander is asked for the member by the name the finder gives: "up_temp_tmp.xml" for the
  // user language's cabinet, "up_temp_tmp_1.xml" for the display language's.
  void catalogue(const std::vector<engine::Update_Values>& recs, std::string lang_code = "",
                 std::string member = "up_temp_tmp.xml") const {
    const std::string url = "/drvdata/xml/" + (lang_code.empty() ? lang : lang_code) + "/" + model + ".cab";
    ASSERT_TRUE(ncutest::make_cab(server.site() / url.substr(1), {{member, enginetest::Catalogue_Xml(recs)}},
                                  machine.root() / "cab-src"));
  }
  size_t catalogue_requests() const { return server.requests(cab_path()).size(); }

  static std::string ini(const char* key) { return common::Center_Ini_Read("userinfo", key); }

  // The ids of the items of up_list.xml, in order.
  std::vector<std::string> items() const {
    std::vector<std::string> ids;
    plat::XmlDoc doc;
    if (!doc.load(path("up_list.xml"))) return {"(unreadable)"};
    for (const auto& x : doc.select_all("//item")) ids.push_back(plat::xml_attr(x.node(), "id"));
    return ids;
  }
  // The text of web_detect in the pages' settings file.
  std::string web_detect() const {
    plat::XmlDoc doc;
    return doc.load(path("html\\norvikmaster.xml")) ? plat::xml_text(doc.select_single("//web_detect")) : "";
  }

  // One page's life of the control as the page host gives it: site, parameters, Show,
  // Hide, Terminate. The navigations it asked for.
  std::vector<std::string> run(std::string_view mode) const {
    Nav_Site site;
    Param_Bag bag;
    bag.values["UpFind"] = std::string(mode);
    pagecontrols::tessalyau ctl;
    ctl.SetClientSite(&site);
    ctl.ReadProperties(bag);
    ctl.Show();
    ctl.Hide();
    ctl.Terminate();
    return site.urls;
  }
};

// Installs the built updatectl.ocx into the machine's install folder and registers it as an
// administrator does (its DllRegisterServer, in this process).
inline objhost::HRESULT Install_Control(const ncutest::TempMachine& m) {
  const std::string win = std::string(kInst) + "updatectl.ocx";
  const auto to = m.host(win);
  std::filesystem::create_directories(to.parent_path());
  std::filesystem::copy_file(ncutest::bin_path("updatectl.ocx"), to, std::filesystem::copy_options::overwrite_existing);
  void* h = ::dlopen(to.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return objhost::CO_E_ERRORINDLL;
  auto fn = reinterpret_cast<objhost::RegisterFn>(::dlsym(h, "DllRegisterServer"));
  ::setenv("NCU_ELEVATED", "1", 1);
  const objhost::HRESULT hr = fn ? fn() : objhost::CO_E_ERRORINDLL;
  ::unsetenv("NCU_ELEVATED");
  return hr;
}

}  // namespace findertest
