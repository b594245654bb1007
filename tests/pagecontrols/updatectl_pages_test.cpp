// The finder's pages on the sample profiles, headless against the local update server: the
// update search page shown (the finder runs in its Show, the browser then goes on to the
// update menu) and the hidden search page of the tray and batch programs (the lists are
// rebuilt before the page reports that it has loaded).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/frmPool.h"
#include "finder_fixture.h"
#include "forms/WebBrowser.h"
#include "forms/loop.h"
#include "objhost/host.h"
#include "platform/hostfile.h"

namespace {

namespace fs = std::filesystem;
using findertest::Finder_Rig;

// The sample machines' facts as their profiles give them.
std::string Profile_Facts(const char* profile) {
  return *plat::host_read(fs::path(NCU_SOURCE_DIR) / "data" / "profiles" / profile / "machine.ini");
}

// A finder machine with the control registered and our pages installed as html\.
struct Page_Rig : Finder_Rig {
  objhost::HRESULT registered;
  Page_Rig(const char* profile, const char* lang) : Finder_Rig(Profile_Facts(profile), lang) {
    registered = findertest::Install_Control(machine);
    const fs::path from = fs::path(NCU_SOURCE_DIR) / "pages";
    for (const auto& e : fs::recursive_directory_iterator(from)) {
      if (!e.is_regular_file()) continue;
      std::string rel = fs::relative(e.path(), from).string();
      for (auto& c : rel)
        if (c == '/') c = '\\';
      machine.write(std::string(findertest::kHtml) + rel, *plat::host_read(e.path()));
    }
    objhost::set_page_root(findertest::kHtml);
    common::Center_Ini_Write("userinfo", "dll_ocx", "1");
    common::Center_Ini_Write("userinfo", "netuse", "1");
  }
  ~Page_Rig() { objhost::set_page_root(""); }
  static std::string page(const char* rel) { return std::string(findertest::kHtml) + rel; }
};

// The attributes of every item of up_list.xml, by id.
std::map<std::string, std::map<std::string, std::string>> Items_Parsed(const std::string& path) {
  std::map<std::string, std::map<std::string, std::string>> out;
  plat::XmlDoc doc;
  EXPECT_TRUE(doc.load(path));
  for (const auto& x : doc.select_all("//item"))
    for (const auto& a : x.node().attributes()) out[plat::xml_attr(x.node(), "id")][a.name()] = a.value();
  return out;
}

class UpdatectlPages : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(UpdatectlPages, SearchPageBuildsTheListAndGoesOnToTheMenu) {
  Page_Rig rig(GetParam().first, GetParam().second);
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
  ASSERT_EQ(rig.registered, objhost::S_OK);
  forms::Form frm("frmBrowse");
  forms::WebBrowser WB(&frm, "WB");
  std::vector<std::string> completed;
  WB.DocumentComplete = [&](bool top, const std::string& url) {
    if (top) completed.push_back(url);
  };
  WB.Navigate(Page_Rig::page("update\\update_find.htm"));
  ASSERT_TRUE(forms::run_until([&] { return !completed.empty(); }, 60000));
  const std::string menu = std::string(findertest::kInst) + "html\\update\\update_menu.htm";
  EXPECT_EQ(completed, std::vector<std::string>{menu});
  EXPECT_EQ(WB.LocationURL(), menu);
  EXPECT_TRUE(WB.script_errors().empty()) << WB.script_errors().front();

  // The new items, as the list control will read them.
  std::map<std::string, std::string> item = {{"webselect", "1"},   {"downselect", "1"},   {"curselect", "1"},
                                             {"setupselect", "1"}, {"download", "0"},     {"runsetup", "0"},
                                             {"setup", "0"},       {"setupsrc", "0"},     {"srvdate", "070101120000"},
                                             {"fileupchk", "0"},   {"filesrc", "NETWORK"}};
  auto w = item, d = item;
  w.insert({{"id", "070101_W_KB900001"}, {"detect", "KB900001"}, {"patch", "0"}});
  d.insert({{"id", "070102_D_LAN"}, {"detect", findertest::kLan}, {"patch", "2"}});
  EXPECT_EQ(Items_Parsed(rig.path("up_list.xml")),
            (std::map<std::string, std::map<std::string, std::string>>{{"070101_W_KB900001", w}, {"070102_D_LAN", d}}));
  EXPECT_EQ(enginetest::List_Ids(rig.path("up_temp.xml")),
            (std::vector<std::string>{"070101_W_KB900001", "070102_D_LAN", "070105_D_LAN"}));
  EXPECT_EQ(rig.web_detect(), "1");
  EXPECT_EQ(Finder_Rig::ini("tessaly_job"), "99");
}

// The hidden page: its first report of a loaded document comes after the finder rebuilt the
// lists (the report is the update menu's, to which the finder sent the hidden browser).
TEST_P(UpdatectlPages, HiddenSearchPageRebuildsTheListsBeforeItReportsLoaded) {
  Page_Rig rig(GetParam().first, GetParam().second);
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
  ASSERT_EQ(rig.registered, objhost::S_OK);
  bool Pool_Page_Loaded = false;
  std::vector<std::string> items_when_loaded;
  common::frmPool pool(Pool_Page_Loaded);
  pool.WB.Navigate(Page_Rig::page("update\\update_find_tot.htm"));
  ASSERT_TRUE(forms::run_until(
      [&] {
        if (Pool_Page_Loaded && items_when_loaded.empty()) items_when_loaded = rig.items();
        return Pool_Page_Loaded;
      },
      60000));
  EXPECT_EQ(items_when_loaded, findertest::kNewItems);
  EXPECT_EQ(Finder_Rig::ini("getsrv"), "1");
  EXPECT_EQ(enginetest::List_Ids(rig.path("up_down.xml")), findertest::kNewItems);
}

INSTANTIATE_TEST_SUITE_P(Profiles, UpdatectlPages,
                         ::testing::Values(std::pair{"korean-notebook", "0012"}, std::pair{"english-desktop", "0009"}),
                         [](const auto& info) {
                           std::string n = info.param.first;
                           return n == "korean-notebook" ? std::string("KoreanNotebook")
                                                         : std::string("EnglishDesktop");
                         });

}  // namespace
