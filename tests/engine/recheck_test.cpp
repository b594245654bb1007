// The re-check of the listed items at start-up.

#include <gtest/gtest.h>

#include "engine/getversion_recheck.h"
#include "engine_fixtures.h"
#include "platform/registry.h"

namespace {

using enginetest::Dev;
using enginetest::Record;
using enginetest::Rig;

// The shorter detect string used by the catalogue entries and the items. It is the start of
// kLanDev, so an entry for it covers a device whose id goes on with subsystem and revision parts.
constexpr const char* kLan = "PCI\\VEN_10EC&DEV_8136";
constexpr const char* kLanDev = "PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02";

// The default installed_ver 9.9 equals no driver version used in this file, so the install test
// fails unless a case passes a matching value, as 2.0 against a device at 2.0. The size of 3 is
// that of the text "abc", which the tests write as lan.exe.
engine::Update_Values Lan(const std::string& ver, const std::string& patch = "0",
                          const std::string& installed_ver = "9.9") {
  return Record({{"up_listid", "L_D_1"},
                 {"up_typevds", kLan},
                 {"up_typever", ver},
                 {"up_patch", patch},
                 {"up_install_str", "DriverVersion"},
                 {"up_install_value", installed_ver},
                 {"up_filename", "lan.exe"},
                 {"up_filesize", "3"}});
}

// For the condition "reg", str holds either a key alone or a value path, a comma and the wanted
// version. For "file", str is "find" and value names the file.
engine::Update_Values Tool(const std::string& con, const std::string& str, const std::string& value = "",
                           const std::string& patch = "0") {
  return Record({{"up_listid", "T_S_1"},
                 {"up_type", "S"},
                 {"up_typevds", "Tool"},
                 {"up_install_con", con},
                 {"up_install_str", str},
                 {"up_install_value", value},
                 {"up_patch", patch}});
}

// An item as the list holds it: the ampersands of its detect string written as references.
std::string Item(const std::string& id, const std::string& detect, const std::string& setup,
                 const std::string& runsetup) {
  // Only the ampersand is replaced, which is enough for the detect strings used here:
  // PCI\VEN_10EC&DEV_8136 becomes PCI\VEN_10EC&amp;DEV_8136. A bare ampersand would make the list
  // malformed XML.
  std::string d;
  for (const char c : detect) d += c == '&' ? std::string("&amp;") : std::string(1, c);
  // The attributes stand in single quotes, so no argument may contain one. Both download flags
  // start at 0, so a 1 read back for either of them was written by the recheck.
  return "<item id='" + id + "' detect='" + d + "' downselect='0' download='0' runsetup='" + runsetup + "' setup='" +
         setup + "'/>";
}

// One row of the table: the machine's devices, the catalogue and the single listed item before the
// recheck, with the state expected after it. For example, 0011 means that setup and runsetup are 0
// while downselect and download are 1.
struct Case {
  const char* what;
  std::vector<Dev> devices;
  std::vector<engine::Update_Values> down;  // empty: no up_down.xml
  std::string item;
  std::string after;  // "gone", or setup runsetup downselect download
};

// Builds a new rig for the row, runs the recheck and folds the outcome into one string, so that a
// single comparison covers both the removal of the item and its four flags.
std::string Recheck(const Case& c) {
  Rig rig;
  // The Tool key gives the software rows one version above the wanted 9.0 and one below the wanted
  // 2.0. The KB1 key has no values; its presence alone is what the hotfix row relies on.
  EXPECT_TRUE(
      plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool]\n\"Version\"=\"10.0\"\n\"Old\"=\"1.0\"\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB1]\n"));
  rig.machine.write("C:\\Program Files\\Tool\\tool.exe", "t");
  // The device file has to be in place before the device list is loaded, or the recheck would not
  // see this row's devices.
  rig.write("driver.xml", enginetest::Driver_Xml(c.devices));
  engine::Device_List_Load(rig.e);
  if (!c.down.empty()) rig.write("up_down.xml", enginetest::Catalogue_Xml(c.down));
  // Three bytes, the size in the Lan record, so a kept driver item can come back with downselect
  // and download at 1.
  rig.write("update\\L_D_1\\lan.exe", "abc");
  rig.write("update\\T_S_1\\tool.exe", "ab");
  rig.write("up_list_1.xml", "<root>" + c.item + "</root>");
  engine::Item_List_Recheck(rig.e, engine::kTrayItems);
  // The list is loaded again from disk, so the row checks what the recheck saved and not just what
  // it held in memory.
  plat::XmlDoc doc;
  EXPECT_TRUE(doc.load(rig.path("up_list_1.xml")));
  const auto item = doc.select_single("//item");
  if (!item) return "gone";
  std::string flags;
  for (const char* a : {"setup", "runsetup", "downselect", "download"}) flags += plat::xml_attr(item, a);
  return flags;
}

// Each row differs from its neighbours in few inputs, so a failing label points at the rule
// concerned. Rows without a usable catalogue entry or install test keep their 1100 unchanged,
// unless the device itself is gone.
TEST(Recheck, ItemsAgainstTheMachine) {
  // Against the catalogue's 2.0, 1.0 is an outdated driver and 2.0 a current one. An outdated
  // driver resets setup and runsetup to 0 even if the item was marked as installed.
  const std::vector<Dev> lan_old = {{kLanDev, "1.0", ""}};
  const std::vector<Dev> lan_new = {{kLanDev, "2.0", ""}};
  // The comma parts the folder placeholder from the rest of the path; together they lead to
  // C:\Program Files\Tool\tool.exe, which Recheck writes for each row.
  const std::string tool_file = "%programfiles%,\\Tool\\tool.exe";
  // At equal versions the patch number decides for an item not yet installed: with 2.0 on both
  // sides, patch 0 removes it and patch 1 keeps it as 0011, unless the install test passes. A
  // newer driver, 3.0 against 2.0, removes it even with patch 2. With two matching devices, one
  // still at 1.0 is enough to keep the item.
  const Case cases[] = {
      {"device removed", {{"USB\\VID_1", "1.0", ""}}, {Lan("2.0")}, Item("L_D_1", kLan, "1", "1"), "gone"},
      {"device removed, no catalogue", {{"USB\\VID_1", "1.0", ""}}, {}, Item("L_D_1", kLan, "0", "0"), "gone"},
      {"installed, old driver still there", lan_old, {Lan("2.0")}, Item("L_D_1", kLan, "1", "1"), "0011"},
      {"installed, new driver, test passes", lan_new, {Lan("2.0", "0", "2.0")}, Item("L_D_1", kLan, "1", "1"), "gone"},
      {"installed, new driver, test fails", lan_new, {Lan("2.0")}, Item("L_D_1", kLan, "1", "1"), "1111"},
      {"not installed, now current, patch 0", lan_new, {Lan("2.0")}, Item("L_D_1", kLan, "0", "0"), "gone"},
      {"not installed, now current, patch 1", lan_new, {Lan("2.0", "1")}, Item("L_D_1", kLan, "0", "0"), "0011"},
      {"not installed, now current, patch 1, test passes",
       lan_new,
       {Lan("2.0", "1", "2.0")},
       Item("L_D_1", kLan, "0", "0"),
       "gone"},
      {"not installed, driver newer", {{kLanDev, "3.0", ""}}, {Lan("2.0", "2")}, Item("L_D_1", kLan, "0", "0"), "gone"},
      {"second device still old",
       {{kLanDev, "2.0", ""}, {std::string(kLan) + "&SUBSYS_11111111", "1.0", ""}},
       {Lan("2.0")},
       Item("L_D_1", kLan, "1", "1"),
       "0011"},
      {"setup ran, not completed", lan_new, {Lan("2.0")}, Item("L_D_1", kLan, "0", "1"), "0111"},
      {"no catalogue", lan_old, {}, Item("L_D_1", kLan, "1", "1"), "1100"},
      {"empty detect", {}, {Lan("2.0")}, Item("L_D_1", "", "1", "1"), "1100"},

      // Registry value 10.0 against a wanted 9.0: compared as versions, the machine is newer.
      {"software now newer",
       {},
       {Tool("reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\Version,9.0")},
       Item("T_S_1", "Tool", "0", "0"),
       "gone"},
      {"software same, patch 0",
       {},
       {Tool("reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\Version,10.0")},
       Item("T_S_1", "Tool", "0", "0"),
       "gone"},
      {"software same, patch 2",
       {},
       {Tool("reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\Version,10.0", "", "2")},
       Item("T_S_1", "Tool", "0", "0"),
       "0000"},
      {"software installed, still old",
       {},
       {Tool("reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool\\Old,2.0")},
       Item("T_S_1", "Tool", "1", "1"),
       "0000"},
      {"software key present",
       {},
       {Tool("reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tool")},
       Item("T_S_1", "Tool", "0", "0"),
       "gone"},
      {"software key missing, installed",
       {},
       {Tool("REG", "HKEY_LOCAL_MACHINE\\SOFTWARE\\None")},
       Item("T_S_1", "Tool", "1", "1"),
       "0000"},
      {"software file present", {}, {Tool("file", "find", tool_file)}, Item("T_S_1", "Tool", "0", "0"), "gone"},
      {"software file missing, installed",
       {},
       {Tool("file", "find", "%programfiles%,\\Tool\\no.exe")},
       Item("T_S_1", "Tool", "1", "1"),
       "0000"},
      {"software other condition", {}, {Tool("wmi", "x")}, Item("T_S_1", "Tool", "0", "0"), "0000"},

      {"hotfix now listed",
       {},
       {Record({{"up_listid", "W_W_1"}, {"up_type", "W"}, {"up_typevds", "KB1"}})},
       Item("W_W_1", " KB1 ", "0", "0"),
       "gone"},
      {"hotfix installed but missing, key absent",
       {},
       {Record({{"up_listid", "W_W_2"},
                {"up_type", "W"},
                {"up_typevds", "KB2"},
                {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\KB2"}})},
       Item("W_W_2", "KB2", "1", "1"),
       "0000"},
      {"hotfix missing, no install test",
       {},
       {Record({{"up_listid", "W_W_2"}, {"up_type", "W"}, {"up_typevds", "KB2"}, {"up_install_con", ""}})},
       Item("W_W_2", "KB2", "1", "1"),
       "1100"},
      {"other type", {}, {Lan("2.0")}, Item("L_X_1", kLan, "1", "1"), "1100"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure.
  for (const auto& c : cases) EXPECT_EQ(Recheck(c), c.after) << c.what;
}

// Calls the single checks directly, to pin down their mode argument and the file test that the
// table only reaches through the whole list.
TEST(Recheck, ModesAndFiles) {
  Rig rig;
  rig.write("driver.xml", enginetest::Driver_Xml({{kLanDev, "1.0", ""}}));
  engine::Device_List_Load(rig.e);
  rig.write("up_down.xml", enginetest::Catalogue_Xml({Lan("2.0")}));
  // The detect string matches without regard to case, but the mode does not: "re" answers true
  // here and "RE" false. The driver is 1.0 against the catalogue's 2.0.
  EXPECT_TRUE(engine::Driver_Item_Recheck(rig.e, "pci\\ven_10ec&dev_8136", "re"));
  EXPECT_FALSE(engine::Driver_Item_Recheck(rig.e, kLan, "del"));
  EXPECT_FALSE(engine::Driver_Item_Recheck(rig.e, kLan, "RE"));
  EXPECT_FALSE(engine::Driver_Item_Recheck(rig.e, "PCI\\VEN_10EC", "re"));  // no entry with that detect string
  // KB9 is not on this machine, so "re" answers true, while a mode the function does not know
  // answers false.
  EXPECT_FALSE(engine::Hotfix_Item_Recheck(rig.e, "KB9", "other"));
  EXPECT_TRUE(engine::Hotfix_Item_Recheck(rig.e, "KB9", "re"));

  // The downloaded file with the catalogue's size marks the item; another size does not.
  EXPECT_FALSE(engine::Item_File_Exists(rig.e, "L_D_1"));
  // Four bytes against the catalogue's 3, so a file of the right name is still not accepted.
  rig.write("update\\L_D_1\\lan.exe", "abcd");
  EXPECT_FALSE(engine::Item_File_Exists(rig.e, "L_D_1"));
  rig.write("update\\L_D_1\\lan.exe", "abc");
  EXPECT_TRUE(engine::Item_File_Exists(rig.e, "L_D_1"));
  // This id has neither a catalogue entry nor a file.
  EXPECT_FALSE(engine::Item_File_Exists(rig.e, "X_D_1"));
}

}  // namespace
