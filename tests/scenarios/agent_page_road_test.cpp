// The drivers page on the sample notebook, as the demo shows it: the machine made from its
// profile by the machine tool, the programs installed and registered, the hardware scan's
// device list, the sample CD's catalogue and pools, the sample catalogue with a newer LAN
// driver for this notebook served by the local update server. ncu-pagerun shows driver.htm
// as the main program would (page code 20, a stand-in main window) and clicks the LAN row:
// GetStatus 1 builds the list, RunFromNetwork downloads the package through the agent's
// download window, unpacks it and runs its setup. Once served whole, once with the server
// cutting the file's first transfer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "installers.h"
#include "programs.h"
#include "temp_machine.h"
#include "update_server.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPackagePath = "/drvdata/files/lan/rtl_lan_5800.exe";

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

// The record of the newer LAN driver as the server's catalogue lists it.
std::string Lan_Record(size_t size) {
  return "<user_update up_sn=\"0001\" up_date=\"080308120000\" up_listid=\"080308_D_LAN\" up_model=\"ALL\" "
         "up_model_sysid=\"0\" up_modelver=\"0.0\" up_type=\"D\" up_typemodel=\"LAN\" up_typedesc=\"Realtek LAN "
         "driver\" up_typever=\"5.800.0.0\" up_typever_field=\"0\" up_typevds=\"PCI\\VEN_10EC&amp;DEV_8136\" "
         "up_priority=\"2\" up_condition=\"0\" up_os=\"XP-HOME-SP2,XP-PRO-SP2\" up_lang=\"0009,0012\" "
         "up_comtype=\"D,N,T\" up_setuptype=\"1\" up_setupinf=\"0\" up_silent=\"1\" up_silent_par=\"/s\" "
         "up_silent_uppar=\"\" up_exename=\"setup.exe\" up_filename=\"rtl_lan_5800.exe\" up_filepath=\"files/lan\" "
         "up_filesize=\"" +
         std::to_string(size) +
         "\" up_reasontitle=\"LAN driver update\" up_reasondesc=\"\" up_reasondesc_up=\"\" up_reboot=\"0\" "
         "up_before_con=\"0\" up_before_str=\"0\" up_before_value=\"0\" up_install_con=\"reg\" "
         "up_install_str=\"DriverVersion\" up_install_value=\"5.800.0.0\" up_uninstall_con=\"\" "
         "up_uninstall_str=\"\" up_excep=\"\" up_patch=\"0\" up_devlang=\"0\"/>";
}

struct Sample_Notebook {
  ncutest::TempMachine scratch;
  ncutest::UpdateServer server;
  fs::path dir = scratch.root() / "made";
  fs::path inst = dir / "drives/c/Program Files/Norvik/update";
  std::string tool = "env -u NCU_MACHINE '" + ncutest::bin_path("ncumachine").string() + "' -m '" + dir.string() + "'";
  std::string package;

  std::string run(const std::string& cmd) {
    int rc = -1;
    const std::string out = ncutest::run_command(cmd, rc);
    EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    return out;
  }
  std::string ini(const std::string& section, const std::string& key) {
    std::string v = run(tool + " ini " + section + " " + key);
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
  }

  Sample_Notebook() {
    const std::string bare = "env -u NCU_MACHINE '" + ncutest::bin_path("ncumachine").string() + "'";
    run(bare + " create '" + dir.string() + "' korean-notebook");
    run(tool + " install '" + ncutest::bin_path("").string() + "'");
    // The hardware scan as an administrator writes the device list.
    std::string facts = Read(dir / "machine.ini");
    const size_t admin = facts.find("admin=0");
    if (admin != std::string::npos) facts.replace(admin, 7, "admin=1");
    Write(dir / "machine.ini", facts);
    run("NCU_MACHINE='" + dir.string() + "' '" + (inst / "hwscan.exe").string() + "'");
    const fs::path demo = fs::path(NCU_SOURCE_DIR) / "data/demo";
    fs::copy_file(demo / "swlist.xml", inst / "swlist.xml");
    fs::create_directories(inst / "html/pool");
    fs::copy(demo / "pool", inst / "html/pool", fs::copy_options::recursive);
    // The catalogue as the finder fetched it, with the newer LAN driver; its package unpacks
    // a setup that enters the new version and copies the driver file.
    const ncutest::Installer setup = ncutest::Installer()
                                         .reg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Realtek\\LAN", "Version", "5.800.0.0")
                                         .file("C:\\WINDOWS\\system32\\drivers\\rtl8136.sys", "LAN driver 5.800.0.0");
    package = ncutest::Installer().file("setup.exe", setup.bytes()).bytes();
    server.put(kPackagePath, package);
    server.put("/drvdata/check.dat", "ok");
    std::string catalogue = Read(fs::path(NCU_SOURCE_DIR) / "data/server/catalogue.xml");
    catalogue.insert(catalogue.rfind("</root>"), Lan_Record(package.size()) + "\n");
    Write(inst / "up_temp.xml", catalogue);
    run(tool + " server '" + server.url() + "'");
    const std::string inst_win = ini("autoplay", "inst_path");
    run(tool + " ini autoplay autodir '" + inst_win + "'");
    run(tool + " ini userinfo dll_ocx 20");
    run(tool + " ini userinfo netuse 1");
    // The pages' settings file as the main program writes it: the classes' identifiers.
    std::string master = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<PATHS><INST_HTML>" + inst_win +
                         "</INST_HTML><SRC_PATH></SRC_PATH><LANG>kor</LANG>";
    const std::pair<const char*, const char*> classes[] = {{"Down", "DOWN"},
                                                           {"GetStatus", "GETSTATUS"},
                                                           {"Run", "RUN"}};
    for (const auto& [cls, element] : classes) {
      const std::string reg = run(tool + " reg 'HKEY_CLASSES_ROOT\\webagent." + cls + "\\Clsid'");
      const size_t open = reg.find("@=\"{");
      const std::string id = open == std::string::npos ? "" : reg.substr(open + 4, 36);
      master += std::string("<") + element + ">" + id + "</" + element + ">";
    }
    master += "<web_detect>0</web_detect><web_run>0</web_run></PATHS>\n";
    Write(inst / "html/norvikmaster.xml", master);
  }
};

}  // namespace

// Each case makes its machine and runs its page: a test of its own, so that each holds its
// time on a loaded host.
class AgentPageRoad : public ::testing::TestWithParam<bool> {};

TEST_P(AgentPageRoad, DriverFromTheNetworkOnTheSampleNotebook) {
  const bool cut = GetParam();
  Sample_Notebook nb;
  const size_t cut_at = nb.package.size() * 6 / 10;
  if (cut) nb.server.set_fault(kPackagePath, "cut=" + std::to_string(cut_at));
  const std::string out = nb.run(
      "NCU_MACHINE='" + nb.dir.string() + "' '" + ncutest::bin_path("ncu-pagerun").string() +
      "' 'driver\\driver.htm' --main --show name1 --show new1 --show run1 --show status --click run1");
  // Before the click the row offers the download; after it the page reports the install, in
  // the notebook's language.
  EXPECT_NE(out.find("  name1: 리얼텍 유선 랜 드라이버\n  new1: 새 버전 5.800.0.0\n  run1: 다운로드 후 설치\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  status: 설치 완료: 리얼텍 유선 랜 드라이버\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("script error"), std::string::npos) << out;
  // Installed: the registry value and the file; the package whole in its update folder.
  EXPECT_NE(nb.run(nb.tool + " reg 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Realtek\\LAN'").find("\"Version\"=\"5.800.0.0\""),
            std::string::npos);
  EXPECT_EQ(Read(nb.dir / "drives/c/WINDOWS/system32/drivers/rtl8136.sys"), "LAN driver 5.800.0.0");
  EXPECT_EQ(Read(nb.inst / "update/080308_D_LAN/rtl_lan_5800.exe"), nb.package);
  // The event log: the main window locked while the popups were open, the package and its
  // setup run, the setup's end.
  const std::string events = nb.run(nb.tool + " events");
  EXPECT_NE(events.find("style=locked"), std::string::npos);
  EXPECT_NE(events.find("exe=rtl_lan_5800.exe action=start"), std::string::npos);
  EXPECT_NE(events.find("exe=setup.exe action=reg key=HKEY_LOCAL_MACHINE\\SOFTWARE\\Realtek\\LAN"), std::string::npos);
  EXPECT_NE(events.find("op=setup"), std::string::npos);
  EXPECT_EQ(nb.ini("userinfo", "tessaly_job"), "2");
  const auto requests = nb.server.requests(kPackagePath);
  ASSERT_FALSE(requests.empty());
  if (cut) {
    EXPECT_EQ(requests.back().header("Range"), "bytes=" + std::to_string(cut_at - 1) + "-");
    EXPECT_EQ(requests.back().status, "206");
  }
}

INSTANTIATE_TEST_SUITE_P(Transfers, AgentPageRoad, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "FirstTransferCut" : "ServedWhole";
                         });
