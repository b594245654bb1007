#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "programs.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

// The sample machines' system information as their Windows tells it, read by the notebook's
// standard user as well as by the desktops' administrators.
TEST(MachineTool, SystemInformationOfTheSampleProfiles) {
  struct Case {
    const char* profile;
    const char* cpu;
    const char* wmp;
  };
  for (const Case& c :
       {Case{"korean-notebook", "<CPU>Intel(R) Core(TM)2 Duo CPU     T7250  @ 2.00GHz</CPU>",
             "<WMP>Ver.10.00.00.3646</WMP>"},
        Case{"english-desktop", "<CPU>Intel(R) Pentium(R) D CPU 3.00GHz</CPU>", "<WMP>Ver.9.00.00.3250</WMP>"},
        Case{"english-lh64", "<CPU>Intel(R) Core(TM)2 Quad CPU    Q6600  @ 2.40GHz</CPU>", "<WMP>Ver.</WMP>"}}) {
    SCOPED_TRACE(c.profile);
    ncutest::TempMachine scratch;
    const fs::path dir = scratch.root() / "made";
    const std::string tool = "env -u NCU_MACHINE '" + ncutest::bin_path("ncumachine").string() + "'";
    int rc = -1;
    ncutest::run_command(tool + " create '" + dir.string() + "' " + c.profile, rc);
    ASSERT_EQ(rc, 0);
    const std::string out = ncutest::run_command(tool + " -m '" + dir.string() + "' list sysinfo", rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find(c.cpu), std::string::npos) << out;
    EXPECT_NE(out.find("<DIRECTX>DirectX 9.0c (4.09.0000.0904)</DIRECTX>"), std::string::npos) << out;
    EXPECT_NE(out.find(c.wmp), std::string::npos) << out;
    EXPECT_NE(out.find("(BUILD "), std::string::npos) << out;
  }
}

// The sample notebook with the sample CD's model catalogue and pools, as the demo sets it up.
TEST(MachineTool, ListsOfTheSampleNotebook) {
  ncutest::TempMachine scratch;
  const fs::path dir = scratch.root() / "made";
  const std::string tool = "env -u NCU_MACHINE '" + ncutest::bin_path("ncumachine").string() + "'";
  const std::string m = tool + " -m '" + dir.string() + "'";
  int rc = -1;
  ncutest::run_command(tool + " create '" + dir.string() + "' korean-notebook", rc);
  ASSERT_EQ(rc, 0);
  ncutest::run_command(m + " install '" + ncutest::bin_path("").string() + "'", rc);
  ASSERT_EQ(rc, 0);
  const fs::path inst = dir / "drives/c/Program Files/Norvik/update";
  const fs::path demo = fs::path(NCU_SOURCE_DIR) / "data/demo";
  // The device list from the hardware scan, run as an administrator.
  std::string facts;
  {
    std::ifstream in(dir / "machine.ini");
    std::stringstream s;
    s << in.rdbuf();
    facts = s.str();
  }
  const size_t admin = facts.find("admin=0");
  ASSERT_NE(admin, std::string::npos);
  facts.replace(admin, 7, "admin=1");
  std::ofstream(dir / "machine.ini", std::ios::binary) << facts;
  ncutest::run_command("NCU_MACHINE='" + dir.string() + "' '" + (inst / "hwscan.exe").string() + "'", rc);
  ASSERT_TRUE(fs::exists(inst / "driver.xml"));
  fs::copy_file(demo / "swlist.xml", inst / "swlist.xml");
  fs::create_directories(inst / "html/pool");
  fs::copy(demo / "pool", inst / "html/pool", fs::copy_options::recursive);

  std::string out = ncutest::run_command(m + " list drivers", rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out.substr(0, out.find('\n')), "C:\\Program Files\\Norvik\\update\\driver_g.xml");
  EXPECT_NE(out.find("<LANG>0012</LANG>"), std::string::npos) << out;
  EXPECT_NE(out.find("<NAME>인텔 965 그래픽 드라이버</NAME>"), std::string::npos) << out;
  EXPECT_NE(out.find("<NAME>리얼텍 유선 랜 드라이버</NAME>"), std::string::npos) << out;
  EXPECT_NE(out.find("<NAME>인텔 무선 랜 드라이버</NAME>"), std::string::npos) << out;
  EXPECT_NE(out.find("<HOTKEY>"), std::string::npos) << out;
  out = ncutest::run_command(m + " list software", rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("<NORVIKTOOLS>"), std::string::npos) << out;
  EXPECT_NE(out.find("<GFXPANEL>"), std::string::npos) << out;
  ncutest::run_command(m + " list everything", rc);
  EXPECT_EQ(rc, 2);

  // A pool entry nested 100,000 deep goes into the list whole; its print grows with the list,
  // not with the square of its depth (indented, it would be some 10 GB).
  const fs::path pool = inst / "html/pool/kor/DRIVERpool.xml";
  std::string pool_text;
  {
    std::ifstream in(pool, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    pool_text = s.str();
  }
  constexpr int kDepth = 100000;
  std::string deep;
  for (int i = 0; i < kDepth; ++i) deep += "<X>";
  deep += "deepest";
  for (int i = 0; i < kDepth; ++i) deep += "</X>";
  const size_t os_xp = pool_text.find("<OS_XP>");
  ASSERT_NE(os_xp, std::string::npos);
  pool_text.insert(os_xp + 7, deep);
  std::ofstream(pool, std::ios::binary | std::ios::trunc) << pool_text;
  const fs::path printed = scratch.root() / "printed.txt";
  // At most 100 MB may be written, so a print that grows with the square fails at once.
  ncutest::run_command("ulimit -f 102400; " + m + " list drivers > '" + printed.string() + "'", rc);
  EXPECT_EQ(rc, 0);
  std::error_code ec;
  EXPECT_LT(fs::file_size(printed, ec), 10 * deep.size());
  std::ifstream in(printed, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_NE(got.str().find("<X>deepest</X>"), std::string::npos);
  EXPECT_NE(got.str().find("<NAME>리얼텍 유선 랜 드라이버</NAME>"), std::string::npos);
}

}  // namespace
