// The before-conditions of the agent's merges: single terms, joins and their faults, the
// hardware-id and version-field terms, and the installed value of a software record.

#include "webagent/before_rules.h"

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "platform/registry.h"
#include "platform/version_info.h"

using namespace agenttest;

namespace {

// Runs the before-condition functions against one small machine holding a registry value, a device
// list and a versioned program. The first test sends a table of texts through Cond_Pair_Check and
// folds the optional answer into one number. The other two call the single-term functions
// directly: Hwkey_Term_Check with the device list gone, and Detect_Term_Check, which returns the
// installed version as text, or "0" where it gets none. The table's rows share one rig, so agent
// state carries over from row to row.
constexpr const char* kRegistry = R"REG(
[HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\App]
"Version"="2.0"
)REG";

// The registry says 2.0 and the program's version data says 2.5.1, so an expected answer also
// shows which source was read. The program file is written before its version data is embedded in
// it.
struct RuleRig : Rig {
  RuleRig() {
    EXPECT_TRUE(plat::reg_import(kRegistry));
    write("driver.xml", enginetest::Driver_Xml({{"PCI\\VEN_1234&DEV_5678&SUBSYS_00011234&REV_01", "1.0", ""}}));
    machine.write("C:\\Program Files\\Vendor\\app.exe", "a");
    EXPECT_TRUE(plat::embed_version_info("C:\\Program Files\\Vendor\\app.exe", plat::VersionInfo::simple("2.5.1")));
  }
};

struct Case {
  const char* kind;
  const char* value;
  const char* further;
  const char* current;
  int want;  // 1 holds, 0 does not, -1 cannot be evaluated
};

// The last part is a value name, not a key. Cond_Pair_Check gets the wanted version separately in
// further, while a Detect_Term_Check term carries it after a comma.
constexpr const char* kVer = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Version";

}  // namespace

TEST(BeforeRules, KindsJoinsAndTerms) {
  RuleRig rig;
  // The "-" ranges follow text order: 10.0 falls between 1.0 and 2.0, but 9.0 does not. "*"
  // matches a leading part, so 5.1 accepts 5.10 and refuses 5.2. In a hardware list with commas,
  // the last id counts when a comma follows it: the same two ids give 0 without the closing comma
  // and 1 with it.
  const std::vector<Case> cases = {
      {"0", "anything", "", "", 1},
      {" 0 ", "anything", "", "", 1},
      {"", "", "", "", 1},
      {"xpup", "KB1", "", "", 1},
      {"reg", kVer, "2.0", "", 1},
      {"REG", kVer, "3.0", "", 1},  // an older version present counts
      {"Reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Missing", "1.0", "", 0},
      {"reg", kVer, "0", "", 0},     // no version part: the value name is read as a subkey
      {"reg", kVer, "", "", 0},      // a lone comma: no wanted version
      {" reg", kVer, "2.0", "", 1},  // an unknown kind holds
      {"file", "find,%programfiles%,\\Vendor\\app.exe", "0", "", 1},
      {"reg&&hwkey", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor&&PCI\\VEN_1234", "9", "", 1},
      {"reg&&hwkey", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor&&PCI\\VEN_9999", "", "", 0},
      {"reg||hwkey", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nobody||PCI\\VEN_1234", "", "", 1},
      {"reg||hwkey", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nobody||PCI\\VEN_9999", "", "", 0},
      {"reg||hwkey||file", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nobody||PCI\\VEN_1234||x", "", "", 1},
      {"hwkey||reg&&file", "PCI\\VEN_1234||x", "", "", 1},
      {"hwkey||reg&&file", "PCI\\VEN_9999||x", "", "", 0},
      {"reg || hwkey", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor||PCI\\VEN_1234", "", "", 0},
      {"hwkey||hwkey", "PCI\\VEN_1234", "", "", -1},
      {"bogus||hwkey", "PCI\\VEN_1234", "", "", -1},
      {"hwkey||bogus", "PCI\\VEN_1234", "", "", 1},
      {"hwkey", "pci\\ven_1234&dev_5678", "", "", 1},
      {"hwkey", "PCI\\VEN_4321,PCI\\VEN_1234", "", "", 0},
      {"hwkey", "PCI\\VEN_4321,PCI\\VEN_1234,", "", "", 1},
      {"hwkey", "", "", "", 1},
      {"hwkey", ",", "", "", 1},
      {"verfield", "=5.1", "", "5.1", 0},
      {"verfield", "=,5.1", "", "5.1", 0},
      {"verfield", "=,5.1||", "", " 5.1 ", 1},
      {"verfield", "=,5.1||5.2", "", "5.2", 0},
      {"verfield", "-,1.0||2.0", "", "1.5", 1},
      {"verfield", "-,1.0||2.0", "", "10.0", 1},
      {"verfield", "-,1.0||2.0", "", "9.0", 0},
      {"verfield", "-,1.0||2.0", "", "2.1", 0},
      {"verfield", "-,1.0", "", "1.5", 0},
      {"verfield", "-,1.0||2.0&&5.0||6.0&&", "", "5.5", 1},
      {"verfield", "-,1.0&&", "", "1.0", 0},
      {"verfield", "*,5.1", "", "5.1.2600.0", 1},
      {"verfield", "*,5.1", "", "5.10", 1},
      {"verfield", "*,5.1", "", "5.2", 0},
      {"verfield", "=,0||", "", "  ", 1},  // a blank current value reads "0"
      {"verfield", "=,2.0||", "", "reg#HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Version,2.0#", 1},
      {"verfield", "=,2.5.1||", "", "file#ver,%programfiles%,\\Vendor\\app.exe,2.0#", 1},
      {"verfield", "=,0||", "", "file#find,%programfiles%,\\Vendor\\app.exe#", 1},
      {"verfield", "=,0||", "", "reg#HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App\\Missing,1#", 1},
      {"verfield||hwkey", "=,0||||PCI\\VEN_1234", "", "5.1", 1},  // inside a join tested against "0"
  };
  for (const auto& c : cases) {
    const auto r = webagent::Cond_Pair_Check(rig.a, c.kind, c.value, c.further, c.current);
    // No answer has to be told apart from false before the result is dereferenced.
    const int got = r ? (*r ? 1 : 0) : -1;
    EXPECT_EQ(got, c.want) << c.kind << " | " << c.value << " | " << c.further << " | " << c.current;
  }
  // Read once after the whole table, so it checks the state the rows leave behind together.
  EXPECT_EQ(rig.a.device_type_text, "0");
}

TEST(BeforeRules, NoDeviceListNoHardware) {
  RuleRig rig;
  // The rig's constructor has just written this list, so it has to go before the first check. With
  // the list present, an empty hwkey value holds in the table above; without it the same value
  // gives 0.
  plat::delete_file(Rig::path("driver.xml"));
  EXPECT_EQ(webagent::Hwkey_Term_Check(rig.a, "hwkey", "", ""), 0);
  EXPECT_EQ(webagent::Hwkey_Term_Check(rig.a, "other", "=,0||", ""), 0);
}

TEST(BeforeRules, InstalledValueOfASoftwareRecord) {
  RuleRig rig;
  // The answer is the version found, not a yes or no, and the upper-case prefix is accepted.
  EXPECT_EQ(webagent::Detect_Term_Check(rig.a, std::string("REG#") + kVer + ",2.0"), "2.0");
  EXPECT_EQ(webagent::Detect_Term_Check(rig.a, std::string("reg#") + kVer), "0");  // no comma
  EXPECT_EQ(webagent::Detect_Term_Check(rig.a, "reg#SOFTWARE\\Vendor\\App\\Version,2"), "0");
  // Doubled separators still reach the file, and 2.5.1 comes back although 2.0 was asked for.
  EXPECT_EQ(webagent::Detect_Term_Check(rig.a, "file#ver,%programfiles%,\\\\Vendor\\\\app.exe,2.0"), "2.5.1");
  EXPECT_EQ(webagent::Detect_Term_Check(rig.a, "file#ver,%nowhere%,\\Vendor\\app.exe"), "0");
  EXPECT_EQ(webagent::Detect_Term_Check(rig.a, "file#date,%programfiles%,\\Vendor\\app.exe"), "0");
  EXPECT_EQ(webagent::Detect_Term_Check(rig.a, "other#x"), "0");
  EXPECT_EQ(webagent::Detect_Term_Check(rig.a, ""), "0");
}
