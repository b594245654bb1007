// The agent's initialisation, its forms of the shared routines, the text tables and the
// small helpers.

#include "webagent/agent_env.h"

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "platform/registry.h"

using namespace agenttest;
using namespace webagent;

namespace {

// Drives the agent's start-up and its free helper functions on a temporary machine and checks the
// fields, texts, files and message boxes they leave. Settings, system facts and files are written
// first, then a function is called with an Agent whose fields carry results on to later calls, so
// the steps inside a test depend on their order. The message texts stay in the Agent between
// lookups, and shown boxes add up in forms::dialogs() until a new Rig resets it. This XML gives
// TITLE and ERROR entries with and without NO, including 4 beside 04, to tell exact number matches
// from loose ones.
constexpr const char* kBrow =
    "<?xml version='1.0'?><T><TITLE>Norvik Update</TITLE><TITLE NO='2'>Second</TITLE>"
    "<ERROR NO='4'>Windows not supported</ERROR><ERROR NO='04'>padded</ERROR></T>";

}  // namespace

TEST(AgentInit, FoldersLanguagesAndTheOsGate) {
  // The Rig has already loaded its own agent's folders, so the test overwrites the settings and
  // starts from a fresh Agent to see what Agent_Init itself fills in.
  Rig rig;
  rig.ini("autoplay", "inst_path", "C:\\Prog");
  rig.ini("autoplay", "setupdir", "D:\\setup");
  rig.machine.write("C:\\Prog\\brow_string.xml", kBrow);
  Agent a;
  Agent_Init(a);
  EXPECT_EQ(a.inst_dir, "C:\\Prog\\");
  EXPECT_EQ(a.html_dir, "C:\\Prog\\html\\");
  EXPECT_EQ(a.msg_file_path, "C:\\Prog\\brow_string.xml");
  EXPECT_EQ(a.data_dir, "C:\\Prog\\");
  EXPECT_EQ(a.setup_dir, "D:\\setup");
  EXPECT_EQ(a.title_text, "Norvik Update");
  EXPECT_EQ(a.os_name, "Windows XP");
  EXPECT_EQ(a.img_lang, "eng");
  EXPECT_EQ(a.lang_code, "eng");
  EXPECT_EQ(a.sp_major, 2);
  EXPECT_TRUE(forms::dialogs().shown().empty());

  // A path that already ends in a backslash must not gain a second one, since the other folders
  // are built by appending to inst_dir.
  rig.ini("autoplay", "inst_path", "C:\\Prog\\");
  // 1042 is 0x412, whose primary language is 0x12 = 18, the number that stands for kor in
  // Img_Lang_Set.
  rig.machine.set_fact("system", "ui_lang", "1042");
  Agent_Init(a);
  EXPECT_EQ(a.inst_dir, "C:\\Prog\\");
  EXPECT_EQ(a.img_lang, "kor");

  // Windows 2000: the message, and nothing after the gate on a first call.
  rig.machine.set_fact("system", "minor", "0");
  // A fresh Agent shows which fields are filled before the gate: inst_dir and os_name are set,
  // while data_dir stays empty. The agent used above would still hold its old data_dir.
  Agent b;
  rig.ini("autoplay", "inst_path", "");
  Agent_Init(b);
  EXPECT_EQ(b.inst_dir, "\\");
  EXPECT_EQ(b.data_dir, "");
  EXPECT_EQ(b.os_name, "Windows 2000");
  ASSERT_EQ(forms::dialogs().shown().size(), 1u);

  // With the install path restored, the message file can be found again, so the second box carries
  // ERROR 4 as its prompt and the unnumbered TITLE as its caption.
  rig.ini("autoplay", "inst_path", "C:\\Prog");
  Agent_Init(a);
  const auto& box = forms::dialogs().shown().back().request;
  EXPECT_EQ(box.prompt, "Windows not supported");
  EXPECT_EQ(box.title, "Norvik Update");
}

TEST(AgentInit, LanguageNumbersAndCodes) {
  Rig rig;
  Agent a;
  // 18 gives kor, other numbers fall back to eng, and empty or non-numeric text gives etc. A full
  // language identifier such as 1042 is not reduced here, so a caller has to pass the primary
  // language number.
  for (const auto& [number, lang] : std::vector<std::pair<const char*, const char*>>{{"18", "kor"},
                                                                                     {"9", "eng"},
                                                                                     {"17", "eng"},
                                                                                     {"", "etc"},
                                                                                     {"1042", "eng"},
                                                                                     {"x", "etc"}}) {
    Img_Lang_Set(a, number);
    EXPECT_EQ(a.img_lang, lang) << number;
  }
  EXPECT_EQ(User_Lang_Code(), "0009");
  // 3076 is 0x0C04 and yields no code, while 2052, 0x0804, keeps all four digits. Korean 1042,
  // 0x0412, is cut to its primary language 0x12 and padded to 0012.
  rig.machine.set_fact("system", "user_lcid", "3076");
  EXPECT_EQ(User_Lang_Code(), "");
  rig.machine.set_fact("system", "user_lcid", "2052");
  EXPECT_EQ(User_Lang_Code(), "0804");
  rig.machine.set_fact("system", "user_lcid", "1042");
  EXPECT_EQ(User_Lang_Code(), "0012");
  EXPECT_EQ(Lang_Code_Name(a, "18"), "kor");
  EXPECT_EQ(Lang_Code_Name(a, "7"), "deu");
  EXPECT_EQ(Lang_Code_Name(a, "22"), "brz");
  EXPECT_EQ(Lang_Code_Name(a, ""), "etc");
  // The tablet flag narrows the names: 7 no longer gives deu but etc, while 9 still gives eng.
  a.tablet_flag = true;
  EXPECT_EQ(Lang_Code_Name(a, "7"), "etc");
  EXPECT_EQ(Lang_Code_Name(a, "9"), "eng");
}

TEST(AgentInit, OsShortCodes) {
  Rig rig;
  Agent a;
  EXPECT_EQ(Os_Short_Code(a), "XP-PRO-SP2");
  rig.machine.set_fact("system", "major", "6");
  rig.machine.set_fact("system", "minor", "0");
  rig.machine.set_fact("system", "service_pack", "1");
  // Version 6.0 has no edition part in its code, unlike XP-PRO-SP2. The call also fills
  // os_edition, which the next check relies on.
  EXPECT_EQ(Os_Short_Code(a), "LH-SP1");
  EXPECT_EQ(a.os_edition, "Windows Longhorn");
  rig.machine.set_fact("system", "major", "5");
  rig.machine.set_fact("system", "minor", "2");
  rig.machine.set_fact("system", "suite_mask", "0");
  // Clearing the text left by Os_Short_Code proves that Os_Edition_Text writes it anew. Version
  // 5.2 with a suite mask of 0 reads as the 64-bit XP edition.
  a.os_edition.clear();
  Os_Edition_Text(a);
  EXPECT_EQ(a.os_edition, "Windows XP Professional 64 Edition");
}

TEST(TextTables, MessagesAndLocalizedTexts) {
  Rig rig;
  Agent& a = rig.a;
  EXPECT_EQ(Msg_Text_Get(a, "TITLE", ""), "");  // never loaded
  rig.write("brow_string.xml", kBrow);
  Msg_Doc_Load(a, Rig::path("brow_string.xml"));
  // Element names match in either case, and an empty number gives the TITLE that has no NO.
  // Numbers are compared as text, so 4 and 04 find different entries.
  EXPECT_EQ(Msg_Text_Get(a, "title", ""), "Norvik Update");
  EXPECT_EQ(Msg_Text_Get(a, "error", "4"), "Windows not supported");
  EXPECT_EQ(Msg_Text_Get(a, "ERROR", "04"), "padded");
  // An apostrophe in the number must end in an empty result, not in a failed query.
  EXPECT_EQ(Msg_Text_Get(a, "ERROR", "o'clock"), "");
  // A missing file leaves the loaded texts in place, so the second TITLE is still found.
  Msg_Doc_Load(a, Rig::path("missing.xml"));
  EXPECT_EQ(Msg_Text_Get(a, "title", "2"), "Second");
  // A malformed file, unlike a missing one, discards the loaded texts and shows a box, here with
  // an empty prompt.
  rig.write("broken.xml", "<T><TITLE>");
  Msg_Doc_Load(a, Rig::path("broken.xml"));
  ASSERT_EQ(forms::dialogs().shown().size(), 1u);
  EXPECT_EQ(forms::dialogs().shown()[0].request.prompt, "");
  EXPECT_EQ(Msg_Text_Get(a, "title", ""), "");

  EXPECT_EQ(Loc_Desc_Get(a, 1, "X", "DRIVER1"), "");  // no file
  // The file appears after a lookup that found none, and the next lookup already sees it without a
  // reload of the agent.
  rig.write("loc_strings.xml",
            "<R><LOCALIZE><HW_DESC DESC='DRIVER1'>Any driver</HW_DESC><SW_DESC DESC='X'>Soft</SW_DESC>"
            "<HTML_4 NO='1'>Caption</HTML_4></LOCALIZE><LANG_STR NO='12'>Korean</LANG_STR></R>");
  // Kind 1 looks up the last argument among HW_DESC, kind 2 the one before it among SW_DESC. Kind
  // 4 finds nothing even with both given, and a blank third argument gives an empty result even
  // for kind 1, which does not match on it.
  EXPECT_EQ(Loc_Desc_Get(a, 1, "X", "DRIVER1"), "Any driver");
  EXPECT_EQ(Loc_Desc_Get(a, 2, "X", "DRIVER1"), "Soft");
  EXPECT_EQ(Loc_Desc_Get(a, 3, "X", ""), "");
  EXPECT_EQ(Loc_Desc_Get(a, 4, "X", "DRIVER1"), "");
  EXPECT_EQ(Loc_Desc_Get(a, 1, "  ", "DRIVER1"), "");
  EXPECT_EQ(Loc_Text_Get(a, "HTML_4", "1"), "Caption");
  // Element names are case-sensitive here, unlike in Msg_Text_Get.
  EXPECT_EQ(Loc_Text_Get(a, "html_4", "1"), "");
  Msg_Doc_Load(a, Rig::path("loc_strings.xml"));
  EXPECT_EQ(Lang_Str_Get(a, "12"), "Korean");
  EXPECT_EQ(Msg_Text_Get(a, "ERROR", "5"), "");
}

TEST(AgentHelpers, PathsListsAndXml) {
  struct Split {
    const char* text;
    const char* ext;
    const char* name;
    const char* parent;
    const char* mid;
  };
  for (const auto& c : std::vector<Split>{
           {"setup.exe", "exe", "setup.exe", "", "setup.exe"},
           {"archive.tar.gz", "gz", "archive.tar.gz", "", "archive.tar.gz"},
           {"C:\\a\\b.exe", "exe", "b.exe", "C:\\a", "a"},
           {"C:\\a.b\\file", "b\\file", "file", "C:\\a.b", "a.b"},
           {"C:\\a\\", "C:\\a\\", "", "C:\\a", "a"},
           {"PCI\\VEN_14F1&DEV_8800\\3&61aaa01", "PCI\\VEN_14F1&DEV_8800\\3&61aaa01", "3&61aaa01",
            "PCI\\VEN_14F1&DEV_8800", "VEN_14F1&DEV_8800"},
           {"PCI\\", "PCI\\", "", "PCI", ""},
           {"name.", "", "name.", "", "name."},
       }) {
    EXPECT_EQ(File_Ext_Get(c.text), c.ext) << c.text;
    EXPECT_EQ(File_Name_Get(c.text), c.name) << c.text;
    EXPECT_EQ(Parent_Path_Get(c.text), c.parent) << c.text;
    EXPECT_EQ(Path_Mid_Part(c.text), c.mid) << c.text;
  }
  // Entries are compared whole and without regard to case, but spaces are not trimmed, so "a, b"
  // holds " b" and not "b".
  EXPECT_TRUE(Comma_List_Has("b", "a,b"));
  EXPECT_FALSE(Comma_List_Has("b", "a, b"));
  EXPECT_TRUE(Comma_List_Has("B", "b"));
  EXPECT_FALSE(Comma_List_Has("b", "bc"));
  // The outer element is renamed and its attributes are dropped, while its children are kept as
  // they are.
  EXPECT_EQ(Xml_Rewrap("OS", "<OS_XP ATTR='1'><SETUP>s</SETUP><VER>1</VER></OS_XP>"),
            "<OS><SETUP>s</SETUP><VER>1</VER></OS>");
  EXPECT_EQ(Xml_Rewrap("OS", "<OS_XP>"), "");
  // A name that is not a plain XML element name gives an empty result, so a caller never gets text
  // with an extra attribute or element.
  for (const char* name : {"", "OS ATTR='2'", "OS><X", "1OS"}) EXPECT_EQ(Xml_Rewrap(name, "<OS_XP/>"), "") << name;
  EXPECT_EQ(Backslash_Double("C:\\drv\\x.inf"), "C:\\\\drv\\\\x.inf");
  // Text that already holds a doubled backslash is returned unchanged, even where a single one
  // remains, so doubling twice is the same as doubling once.
  EXPECT_EQ(Backslash_Double("C:\\\\drv\\x.inf"), "C:\\\\drv\\x.inf");
  // The marker is found in either case, and the & before it goes too. A marker at the very start
  // leaves nothing, and without a marker the text stays whole.
  EXPECT_EQ(Cut_Before_Marker("PCI\\VEN_8086&DEV_27C5&SUBSYS_00011028&REV_01", "rev"),
            "PCI\\VEN_8086&DEV_27C5&SUBSYS_00011028");
  EXPECT_EQ(Cut_Before_Marker("PCI\\VEN_8086&DEV_27C5&SUBSYS_00011028", "subsys"), "PCI\\VEN_8086&DEV_27C5");
  EXPECT_EQ(Cut_Before_Marker("rev_01", "rev"), "");
  EXPECT_EQ(Cut_Before_Marker("PCI\\X", "rev"), "PCI\\X");
}

TEST(AgentHelpers, LocalVersionEntryAndFieldLookup) {
  Rig rig;
  rig.machine.write("C:\\hdd\\lan\\ncuver.xml", "<L><LAN_RTL><OS_XP><VER>1.10</VER></OS_XP></LAN_RTL></L>");
  // An entry is returned when its version is at least the one asked for, compared number by
  // number: 1.10 satisfies 1.2 because 10 is greater than 2, but not 1.11. An empty version
  // accepts the entry.
  for (const auto& [version, found] :
       std::vector<std::pair<const char*, bool>>{{"1.2", true}, {"1.10", true}, {"1.11", false}, {"", true}}) {
    const std::string e = Local_Ver_Entry(version, "C:\\hdd\\lan\\setup.exe");
    EXPECT_EQ(e.rfind("<LAN_RTL>", 0) == 0, found) << version << " " << e;
  }
  // Without a folder in the setup path there is no place to look for ncuver.xml.
  EXPECT_EQ(Local_Ver_Entry("1.0", "setup.exe"), "");
  rig.write("driver_g.xml",
            "<DRIVER_LIST><LAN><NAME>LAN Driver</NAME><DETECTS><DETECT>PCI\\\\A</DETECT>"
            "<DETECT>PCI\\\\B</DETECT></DETECTS></LAN></DRIVER_LIST>");
  // The name is trimmed and matched without case, and the first of the two DETECT values is
  // returned with its doubled backslash as stored.
  EXPECT_EQ(Xml_Field_Lookup(Rig::path("driver_g.xml"), "NAME", "  lan driver ", "DETECT"), "PCI\\\\A");
  EXPECT_EQ(Xml_Field_Lookup(Rig::path("driver_g.xml"), "NAME", "wlan", "DETECT"), "");
  EXPECT_EQ(Xml_Field_Lookup(" ", "NAME", "lan driver", "DETECT"), "");
}

TEST(AgentHelpers, DeviceSetupAndPoolButtons) {
  Rig rig;
  Agent& a = rig.a;
  rig.write("driver.xml",
            "<DRIVER_LIST><LAN><NAME>first</NAME><DETECTS><DETECT>PCI\\VEN_1&amp;DEV_2</DETECT></DETECTS>"
            "<OS_XP><SETUP>lan\\\\setup.exe</SETUP><VER>1.0</VER></OS_XP></LAN>"
            "<LAN><NAME>second</NAME><DETECTS><DETECT>PCI\\VEN_1&amp;DEV_2&amp;SUBSYS_3</DETECT></DETECTS>"
            "<OS_XP><SETUP>lan\\\\setup.exe</SETUP><VER>1.0</VER></OS_XP></LAN></DRIVER_LIST>");
  // Both entries contain the asked identifier and the second one is returned. No setup file exists
  // yet, so setup_found stays false.
  EXPECT_NE(Class_Device_Setup(a, "lan", "pci\\ven_1&dev_2").find("second"), std::string::npos);
  EXPECT_FALSE(a.setup_found);
  // The file in the setup folder is found although the XML spells its path with a doubled
  // backslash, and the location becomes CD.
  rig.machine.write(std::string(kSetup) + "lan\\setup.exe", "x");
  Class_Device_Setup(a, "LAN", "PCI\\VEN_1");
  EXPECT_EQ(a.setup_location, "CD");
  rig.ini("hdd", "path", "C:\\hdd");
  // The [hdd] path takes effect when the folders are loaded again.
  rig.load();
  rig.machine.write("C:\\hdd\\lan\\setup.exe", "x");
  // The local version 1.5 is not older than the list's 1.0, so the entry from the hard disk
  // replaces the one from driver.xml and the location becomes HDD2.
  rig.machine.write("C:\\hdd\\lan\\ncuver.xml", "<L><HDD_LAN><OS_XP><VER>1.5</VER></OS_XP></HDD_LAN></L>");
  EXPECT_EQ(Class_Device_Setup(a, "LAN", "PCI\\VEN_1").rfind("<HDD_LAN>", 0), 0u);
  EXPECT_EQ(a.setup_location, "HDD2");
  EXPECT_EQ(Class_Device_Setup(a, "USB", "PCI\\VEN_1"), "");

  rig.write(
      "pool.xml",
      "<P><LIST SYSNAME='NT-A'><E><NAME>exact</NAME><BTN OVER='o1'>b1</BTN><DETECTS>"
      "<DETECT>PCI\\\\VEN_1&amp;DEV_2&amp;SUBSYS_3</DETECT></DETECTS></E>"
      "<F><NAME>short</NAME><BTN OVER='o2'>b2</BTN><DETECTS><DETECT>PCI\\VEN_1&amp;DEV_9</DETECT></DETECTS></F></LIST>"
      "<LIST "
      "SYSNAME='d**'><G><NAME>generic</NAME><BTN>b3</BTN><DETECTS><DETECT>PCI\\VEN_7</DETECT></DETECTS></G></LIST></"
      "P>");
  a.list_sysname = "nt-a";
  a.computer_type = "d";
  // The result is button text, OVER and name joined by commas. The identifier is tried without its
  // REV part, then without SUBSYS, so DEV_9 matches the short DETECT. DETECT values with single
  // and doubled backslashes both match.
  EXPECT_EQ(Hwid_Name_Btn_Get(a, Rig::path("pool.xml"), "PCI\\VEN_1&DEV_2&SUBSYS_3&REV_04"), "b1,o1,exact");
  EXPECT_EQ(Hwid_Name_Btn_Get(a, Rig::path("pool.xml"), "PCI\\VEN_1&DEV_9&SUBSYS_5&REV_04"), "b2,o2,short");
  // No list is named NT-B, so the search falls back to the list for computer type d and stores d**
  // in list_sysname, which later calls then start from. A missing OVER leaves an empty field,
  // keeping the three positions.
  a.list_sysname = "NT-B";
  EXPECT_EQ(Hwid_Name_Btn_Get(a, Rig::path("pool.xml"), "PCI\\VEN_7"), "b3,,generic");
  EXPECT_EQ(a.list_sysname, "d**");
  EXPECT_EQ(Hwid_Name_Btn_Get(a, Rig::path("nothing.xml"), "PCI\\VEN_7"), "");
  // Outer spaces are trimmed, %instpath% expands without its closing backslash so the text can
  // supply its own, and %windir% becomes the Temp folder below the Windows folder.
  EXPECT_EQ(Path_Macro_Expand(a, " %instpath%\\setup.exe /s %windir%\\x "),
            std::string(kInst).substr(0, std::string(kInst).size() - 1) + "\\setup.exe /s C:\\WINDOWS\\Temp\\x");
  EXPECT_TRUE(plat::dir_exists("C:\\WINDOWS\\Temp"));
}

TEST(AgentHelpers, InterfaceTextAndInfRemoval) {
  const unsigned char iid[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  // The first three groups are stored low byte first, so 33 22 11 00 reads 00112233, while the
  // last eight bytes keep their order.
  EXPECT_EQ(Iid_To_Text(iid), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(Iid_To_Text(nullptr), "");

  Rig rig;
  // The device key's Driver value names the class key, whose InfPath names the file. Seen from the
  // inf folder, the second InfPath leads to C:\WINDOWS\system32\kernel.dll, which must survive.
  EXPECT_TRUE(plat::reg_import(R"REG(
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCI\VEN_1&DEV_2\4&1]
"Driver"="{C}\\0001"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Class\{C}\0001]
"InfPath"="oem3.inf"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum\PCI\VEN_3&DEV_4\4&1]
"Driver"="{C}\\0002"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Class\{C}\0002]
"InfPath"="..\\system32\\kernel.dll"
)REG"));
  rig.machine.write("C:\\WINDOWS\\inf\\oem3.inf", "inf");
  rig.machine.write("C:\\WINDOWS\\system32\\kernel.dll", "k");
  // A read-only inf has to be removed all the same.
  plat::set_attributes("C:\\WINDOWS\\inf\\oem3.inf", plat::kAttrReadOnly);
  Device_Inf_Remove(rig.a, "PCI\\VEN_1&DEV_2\\4&1");
  EXPECT_FALSE(plat::file_exists("C:\\WINDOWS\\inf\\oem3.inf"));
  Device_Inf_Remove(rig.a, "PCI\\VEN_3&DEV_4");
  EXPECT_TRUE(plat::file_exists("C:\\WINDOWS\\system32\\kernel.dll"));
  Device_Inf_Remove(rig.a, " ");
  // Three calls leave two boxes. The first names the inf as its prompt and the device as its
  // title. The count is asserted first because the checks below index the list.
  ASSERT_EQ(forms::dialogs().shown().size(), 2u);
  EXPECT_EQ(forms::dialogs().shown()[0].request.prompt, "oem3.inf");
  EXPECT_EQ(forms::dialogs().shown()[0].request.title, "PCI\\VEN_1&DEV_2\\4&1");
  EXPECT_FALSE(Shell_Wait_End("C:\\nowhere\\setup.exe", 0));
}
