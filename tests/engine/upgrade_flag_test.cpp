// The upgrade flag of every listed item.

#include <gtest/gtest.h>

#include "engine/modVerBigo.h"
#include "engine_fixtures.h"
#include "local_lists_fixtures.h"
#include "platform/registry.h"
#include "platform/version_info.h"

namespace {

using enginetest::Entry;
using enginetest::Record;
using enginetest::Rig;

TEST(UpgradeFlag, EveryItemGetsItsFlag) {
  Rig rig;
  // The value names stand for the versions they hold. V21 has spaces around its number, which must
  // not disturb the comparison.
  ASSERT_TRUE(
      plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool]\n\"V15\"=\"1.5\"\n\"V20\"=\"2.0\"\n\"V21\"=\" 2.1 \"\n"
                       "\"V19\"=\"1.9\"\n"));
  rig.write("driver.xml",
            enginetest::Driver_Xml({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02", "1.0", "6-14-2006"}}));
  engine::Device_List_Load(rig.e);
  rig.machine.write("C:\\Program Files\\Tool\\tool.exe", "t");
  // The file holds plain text and has no version resource of its own, so its version 3.1 is
  // supplied by a sidecar.
  ASSERT_TRUE(plat::write_version_sidecar("C:\\Program Files\\Tool\\tool.exe", plat::VersionInfo::simple("3.1")));

  auto sw = [](const std::string& id, const std::string& str, const std::string& con = "reg",
               const std::string& value = "") {
    return Record({{"up_listid", id},
                   {"up_type", "S"},
                   {"up_install_con", con},
                   {"up_install_str", str},
                   {"up_install_value", value}});
  };
  auto drv = [](const std::string& id, const std::string& vds, const std::string& str, const std::string& value) {
    return Record({{"up_listid", id},
                   {"up_type", "d"},
                   {"up_typevds", vds},
                   {"up_install_str", str},
                   {"up_install_value", value}});
  };
  const std::string lan = "PCI\\VEN_10EC&DEV_8136";
  // An item counts as an upgrade when something is installed and the record offers more: 1.5
  // against 2.0, or 1.9 against 1.10, since versions compare part by part. A missing value, file
  // or device gives 0, because there is nothing to upgrade. For drivers, 7-1-2006 is later than
  // the installed 6-14-2006, while 2006-06-14 is the same day in another notation and gives 0.
  // W_W_1 uses the same string as S_S_15 and still gets 0.
  rig.write("up_down.xml", enginetest::Catalogue_Xml({
                               sw("S_S_15", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\V15,2.0"),
                               sw("S_S_20", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\V20,2.0"),
                               sw("S_S_21", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\V21, 2.0"),
                               sw("S_S_NO", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\None,2.0"),
                               sw("S_S_19", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\V19,1.10"),
                               sw("S_S_KEY", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool"),
                               sw("S_S_VER", " VER ", "File", "%programfiles%,\\Tool\\tool.exe,3.2"),
                               sw("S_S_SAME", "ver", "file", "%programfiles%,\\Tool\\tool.exe,3.1"),
                               sw("S_S_GONE", "ver", "file", "%programfiles%,\\Tool\\gone.exe,9.0"),
                               sw("S_S_FIND", "find", "file", "%programfiles%,\\Tool\\tool.exe"),
                               drv("D_D_VER", lan, "DriverVersion", "1.1"),
                               drv("D_D_NODEV", "PCI\\VEN_FFFF", "DriverVersion", "9.0"),
                               drv("D_D_DATE", lan, "reg Driverdate", "7-1-2006"),
                               drv("D_D_DATE2", lan, "Driverdate,x", "2006-06-14"),
                               drv("D_D_BADDATE", lan, "Driverdate", "not a date"),
                               drv("D_D_HKEY", lan, "hkey_local_machine\\SOFTWARE\\Tool\\V15,2.0", ""),
                               drv("D_D_OTHER", lan, "Something", "9.0"),
                               Record({{"up_listid", "W_W_1"},
                                       {"up_type", "W"},
                                       {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\V15,2.0"}}),
                           }));
  Entry one, zero, empty, tool;
  one.name = "One";
  one.setup_sw = "1";
  zero.name = "Zero";
  zero.setup_sw = "0";
  empty.name = "Empty";
  empty.setup_sw = "";
  tool.tag = "TOOL";
  tool.name = "Tool";
  tool.setup_sw = "1";
  rig.write("driver_g.xml", enginetest::Local_List_Xml("DRIVER_LIST", {one, zero, empty}));
  rig.write("software.xml", enginetest::Local_List_Xml("SOFTWARE_LIST", {tool}));

  // The CD_ ids are looked up in the local lists instead: D in driver_g.xml and S in software.xml,
  // by the rest of the id and without regard to case. The flag is 1 when the entry's setup_sw is
  // 1. An empty setup_sw, an unknown name, an id without a name and the type W all give 0.
  const std::pair<const char*, const char*> want[] = {
      {"S_S_15", "1"},    {"S_S_20", "0"},      {"S_S_21", "0"},    {"S_S_NO", "0"},    {"S_S_19", "1"},
      {"S_S_KEY", "0"},   {"S_S_VER", "1"},     {"S_S_SAME", "0"},  {"S_S_GONE", "0"},  {"S_S_FIND", "0"},
      {"D_D_VER", "1"},   {"D_D_NODEV", "0"},   {"D_D_DATE", "1"},  {"D_D_DATE2", "0"}, {"D_D_BADDATE", "0"},
      {"D_D_HKEY", "1"},  {"D_D_OTHER", "0"},   {"W_W_1", "0"},     {"CD_D_One", "1"},  {"cd_d_one", "1"},
      {"CD_D_Zero", "0"}, {"CD_D_Empty", "0"},  {"CD_D_None", "0"}, {"CD_D", "0"},      {"CD_W_One", "0"},
      {"CD_S_tool", "1"}, {"X_S_MISSING", "0"},
  };
  std::string list = "<root>";
  // Every item starts with x, which is neither flag, so an item that was skipped cannot pass as a
  // 0.
  for (const auto& [id, flag] : want) list += std::string("<item id='") + id + "' fileupchk='x'/>";
  rig.write("up_list_1.xml", list + "</root>");

  engine::Upgrade_Flag_Set(rig.e, engine::kTrayItems);
  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load(rig.path("up_list_1.xml")));
  size_t i = 0;
  for (const auto& x : doc.select_all("//item")) {
    // This stops the loop before it reads past the table, and the count after the loop catches a
    // list that came back short.
    ASSERT_LT(i, std::size(want));
    EXPECT_EQ(plat::xml_attr(x.node(), "fileupchk"), want[i].second) << want[i].first;
    ++i;
  }
  EXPECT_EQ(i, std::size(want));
}

TEST(UpgradeFlag, DriverDatesReadAsDates) {
  // The stamp is year, month, day, hour and minute, with 0000 when no time is given. Dates may be
  // written month first, year first or as eight digits, and the year 06 becomes 2006. The calendar
  // is checked as well: 2-29-2008 is accepted as a leap day, but 2-30-2006 gives an empty text. An
  // impossible hour such as 25 makes the whole date invalid instead of being dropped.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"6-14-2006", "200606140000"},
      {"06/14/2006", "200606140000"},
      {" 2006-6-1 ", "200606010000"},
      {"20060614", "200606140000"},
      {"6-14-2006 13:05", "200606141305"},
      {"6-14-06", "200606140000"},
      {"2-30-2006", ""},
      {"2-29-2008", "200802290000"},
      {"13-1-2006", ""},
      {"x", ""},
      {"", ""},
      {"6-14-2006 25:00", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::Date_Text_Stamp(c.in), c.out) << c.in;
}

}  // namespace
