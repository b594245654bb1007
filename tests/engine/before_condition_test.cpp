/*
 * Checks the condition a catalogue record sets before its update may be offered, first the version
 * operators alone and then whole records. A record goes from an XML list in the rig's folder to
 * Before_Condition_Check, which tests it against the devices, registry and files that BeforeRig
 * prepares. The answer comes back twice, as the return value and in the engine's
 * Before_Condition_Failed, and the two differ when no record is found. The flag lives in the
 * shared engine, so the tests clear it before they rely on it.
 */
#include "engine/before_condition.h"

#include <gtest/gtest.h>

#include "engine/getversion.h"
#include "engine_fixtures.h"
#include "platform/registry.h"

using namespace engine;
using enginetest::Record;
using enginetest::Rig;

namespace {

// The sign before the first comma picks the test: * a prefix, = a list parted by |, - ranges of
// low|high joined by &. Parts of a version compare as numbers: 5.9.9 lies below 5.10, though as
// text it would sort above it. Spaces and letter case do not count. A malformed range is an Error,
// while an unknown sign simply Fails.
TEST(BeforeCondition, VerfieldOperators) {
  struct Case {
    const char* operand;
    const char* installed;
    Before_Result want;
  };
  const auto H = Before_Result::Holds, F = Before_Result::Fails, E = Before_Result::Error;
  const Case cases[] = {
      {"*,6.14", "6.14.10.4020", H},
      {"*,6.14", "6.13.1.0", F},
      {" * , ab ", "AB12", H},
      {"=,1.0.0.1|1.0.0.2", "1.0.0.2", H},
      {"=, 1.0.0.1 | 1.0.0.2 ", " 1.0.0.1 ", H},
      {"=,1.0.0.1|1.0.0.2", "1.0.0.3", F},
      {"-,5.10|5.12&6.0|6.1", "5.11.0.7", H},
      {"-,5.10|5.12&6.0|6.1", "6.0.3", H},
      {"-,5.10|5.12&6.0|6.1", "5.9.9", F},
      {"-,5.10|5.12&6.0|6.1", "6.2", F},
      {"-,5.10", "5.11", E},  // a range without its high end
      {"?,1.0", "1.0", F},
      {"*", "1.0", H},  // an empty prefix: every version
  };
  for (const auto& c : cases)
    EXPECT_EQ(Verfield_Test(c.operand, c.installed), c.want) << c.operand << " " << c.installed;
}

struct BeforeRig : Rig {
  BeforeRig() {
    EXPECT_TRUE(plat::reg_import(R"(
[HKEY_LOCAL_MACHINE\SOFTWARE\X]
[HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\Tool]
"Version"="5.11.0.7"
)"));
    write("driver.xml", enginetest::Driver_Xml({
                            {"PCI\\VEN_8086&DEV_27C5&SUBSYS_30871043&REV_01", "6.14.10.4020", ""},
                            {"USB\\VID_0B05&PID_1712", "6.13.1.0", ""},
                            {"USB\\VID_0B05&PID_1713", "6.14.2", ""},
                        }));
    // Comes after driver.xml is written, since the engine's device list is filled from that file.
    Device_List_Load(e);
    machine.write("C:\\WINDOWS\\notepad.exe", "n");
  }
};

TEST(BeforeCondition, KindsAndJoins) {
  BeforeRig rig;
  struct Case {
    const char* type;
    const char* vds;
    const char* con;
    const char* str;
    const char* value;
    bool holds;
  };
  // An empty or "0" condition holds, and so does a "0" operand, even as one part of a join. For
  // verfield, type D compares the drivers of the devices matching vds, while S and W compare the
  // registry version; type X has no such source and fails.
  const Case cases[] = {
      {"D", "", "0", "", "", true},
      {"D", "", "", "x", "", true},
      {"S", "", " HWKEY ", " 0 ", "", true},
      {"D", "", "hwkey", "PCI\\VEN_8086&DEV_27C5", "", true},  // the vendor and device part
      {"D", "", "hwkey", "PCI\\VEN_8086", "", false},
      {"D", "USB\\VID_0B05", "verfield", "*,6.14", "", true},  // the second device passes
      {"D", "USB\\VID_0B05&PID_1712", "verfield", "*,6.14", "", false},
      {"D", "USB\\VID_FFFF", "verfield", "*,6", "", false},
      {"D", "USB\\VID_FFFF", "verfield", " 0 ", "", true},
      {"S", "", "verfield", "-,5.10|5.12", "", true},  // the registry value of up_install_str
      {"W", "", "verfield", "=,5.11.0.6", "", false},
      {"X", "USB\\VID_0B05", "verfield", "*,6", "", false},
      {"D", "", "hwkey&&reg", "PCI\\VEN_8086&DEV_27C5&&HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "", true},
      {"D", "", "hwkey&&reg", "PCI\\VEN_8086&DEV_27C5&&HKEY_LOCAL_MACHINE\\SOFTWARE\\Y", "", false},
      {"S", "", "hwkey||hwkey", "USB\\VID_0A5C||USB\\VID_0B05", "", true},
      {"S", "", "hwkey||hwkey", "USB\\VID_0A5C||USB\\VID_0C45", "", false},
      // Joins of more than two parts: every part counts.
      {"D", "", "hwkey&&hwkey&&hwkey", "USB\\VID_0B05&&USB\\VID_FFFF&&USB\\VID_0B05", "", false},
      {"D", "", "hwkey&&hwkey&&hwkey", "USB\\VID_0B05&&0&&USB\\VID_0B05", "", true},
      {"D", "", "hwkey||hwkey||hwkey", "USB\\VID_FFFF||USB\\VID_0B05||USB\\VID_EEEE", "", true},
      // A kind with more join parts than the operand cannot be evaluated.
      {"D", "", "hwkey&&hwkey", "USB\\VID_0B05", "", false},
      // A verfield part inside a join goes to the installed test and never holds.
      {"D", "USB\\VID_0B05", "hwkey&&verfield", "USB\\VID_0B05&&*,6", "", false},
      // Other kinds: the record type's installed test with the before value.
      {"D", "", "reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "", true},
      {"D", "USB\\VID_0B05", "reg", "DriverVersion", "6.13.1.0", true},
      {"S", "", "file", "find", "%systemroot%,\\notepad.exe", true},
      {"W", "", "file", "find", "%systemroot%,\\wordpad.exe", false},
      {"X", "", "reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "", false},
  };
  std::vector<Update_Values> recs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    recs.push_back(Record({{"up_listid", "R_" + std::to_string(i)},
                           {"up_type", c.type},
                           {"up_typevds", c.vds},
                           {"up_before_con", c.con},
                           {"up_before_str", c.str},
                           {"up_before_value", c.value},
                           {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool\\Version,6.0"}}));
  }
  rig.write("up_temp.xml", enginetest::Catalogue_Xml(recs));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // Cleared for each case, so the flag read below cannot be left over from the case before.
    rig.e.Before_Condition_Failed = false;
    EXPECT_EQ(Before_Condition_Check(rig.e, "R_" + std::to_string(i), "1"), c.holds) << c.con << " | " << c.str;
    EXPECT_EQ(rig.e.Before_Condition_Failed, !c.holds) << c.con << " | " << c.str;
  }
}

// The last argument picks the list: "1" reads up_temp.xml and "" reads up_down.xml. Only the
// second exists here, so the same id is found or missed depending on that argument.
TEST(BeforeCondition, SourceFileAndMissingRecords) {
  BeforeRig rig;
  rig.write("up_down.xml",
            enginetest::Catalogue_Xml(
                {Record({{"up_listid", "A_D_1"}, {"up_before_con", "hwkey"}, {"up_before_str", "USB\\VID_FFFF"}})}));
  rig.e.Before_Condition_Failed = true;
  EXPECT_FALSE(Before_Condition_Check(rig.e, "A_D_1", "1"));  // no up_temp.xml
  EXPECT_FALSE(Before_Condition_Check(rig.e, "B_D_1", ""));   // not in the list
  // Starting from false shows that an unknown id returns false without raising the flag. A caller
  // can thus tell a missing record from a condition that was evaluated and failed, as A_D_1 does
  // next because no device matches VID_FFFF.
  rig.e.Before_Condition_Failed = false;
  EXPECT_FALSE(Before_Condition_Check(rig.e, "B_D_1", ""));
  EXPECT_FALSE(rig.e.Before_Condition_Failed);  // nothing was evaluated
  EXPECT_FALSE(Before_Condition_Check(rig.e, "A_D_1", ""));
  EXPECT_TRUE(rig.e.Before_Condition_Failed);
}

}  // namespace
