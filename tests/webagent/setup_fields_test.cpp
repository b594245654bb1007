// The install fields of a batch item: which entry a detect text selects, the ten fields, the
// choice of the setup folder, and the temporary copy of a type "2" setup.

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "programs.h"
#include "installers.h"
#include "webagent/setup_fields.h"

using namespace agenttest;

namespace {

constexpr const char* kList = R"XML(<?xml version="1.0" encoding="utf-8"?>
<DRIVER_LIST>
<VGA><NAME>Graphics</NAME><DETECTS><DETECT>PCI\\VEN_8086&amp;amp;DEV_2592&amp;amp;SUBSYS_00000000</DETECT></DETECTS>
 <OS ID="D7" FILENAME="vga.exe"><SETUP_TYPE>2</SETUP_TYPE><SETUP SILENT="1 " SILENT_UPPAR="/s" FIND="a.exe,b.exe">DRIVER\\VGA\\setup.exe</SETUP><DEL_SW CONDITION="driver,reg">HKEY_LOCAL_MACHINE\\SOFTWARE\\Old</DEL_SW></OS></VGA>
<VGA2><NAME>Second match</NAME><DETECTS><DETECT>PCI\VEN_8086&amp;DEV_2592</DETECT></DETECTS><OS/></VGA2>
<CD><NAME>From the CD</NAME><DETECTS><DETECT>CDKEY</DETECT></DETECTS>
 <OS ID="C1" FILENAME=""><SETUP_TYPE> 2</SETUP_TYPE><SETUP SILENT="  ">DRIVER\\CD\\setup.exe</SETUP></OS></CD>
<PLAIN><NAME>Plain</NAME><DETECTS><DETECT>PLAINKEY</DETECT></DETECTS>
 <OS><SETUP_TYPE>1</SETUP_TYPE><SETUP>tool\\setup.exe</SETUP></OS></PLAIN>
<NOTYPE><NAME>No type</NAME><DETECTS><DETECT>NOTYPEKEY</DETECT></DETECTS><OS><SETUP>x\\setup.exe</SETUP></OS></NOTYPE>
<NOSETUP><DETECTS><DETECT>NOSETUPKEY</DETECT></DETECTS><OS><SETUP_TYPE>3</SETUP_TYPE></OS></NOSETUP>
<NOID><NAME>No id</NAME><DETECTS><DETECT>NOIDKEY</DETECT></DETECTS><OS FILENAME="f.exe"><SETUP_TYPE>1</SETUP_TYPE></OS></NOID>
<CLIMB><NAME>Climbs</NAME><DETECTS><DETECT>CLIMBKEY</DETECT></DETECTS>
 <OS><SETUP_TYPE>2</SETUP_TYPE><SETUP>..\\..\\WINDOWS\\setup.exe</SETUP></OS></CLIMB>
<BADID><NAME>Bad id</NAME><DETECTS><DETECT>BADIDKEY</DETECT></DETECTS><OS ID="..\x" FILENAME="f.exe"/></BADID>
</DRIVER_LIST>)XML";

std::vector<std::string> fields(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t p = text.find(webagent::kFieldSeparator, start);
    out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return out;
    start = p + webagent::kFieldSeparator.size();
  }
}

using Fields = std::vector<std::string>;

struct FieldsRig : Rig {
  FieldsRig() { write("driver_g.xml", kList); }
  Fields get(std::string_view detect) const {
    return fields(webagent::Setup_Fields_Get(a, path("driver_g.xml"), detect));
  }
};

}  // namespace

TEST(SetupFields, EntriesAndFields) {
  FieldsRig rig;
  const std::string upd = "C:\\\\Program Files\\\\Norvik\\\\update\\\\update\\\\D7\\\\";
  struct Case {
    const char* detect;
    Fields want;
  };
  const Case cases[] = {
      // Containment through "&amp;", any case; the first match wins; a downloaded type "2"
      // stays "2" and runs from its update folder.
      {"ven_8086&dev_2592",
       {"Graphics", "1", upd + "vga.exe", upd + "DRIVER\\\\VGA\\\\setup.exe", "2", "1 ", "/s", "a.exe,b.exe",
        "driver,reg", "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Old"}},
      // Not downloaded, found below the full setup folder.
      {"plainkey", {"Plain", "0", "", "C:\\\\NorvikSetup\\\\tool\\\\setup.exe", "1", "0", "", "", "", ""}},
      // Type "2" whose setup the full setup folder lacks: the CD folder, type "1".
      {"CDKEY", {"From the CD", "0", "", "D:\\\\setup\\\\DRIVER\\\\CD\\\\setup.exe", "1", "0", "", "", "", ""}},
      {"NOTYPEKEY", {"No type", "0", "", "", "", "0", "", "", "", ""}},
      {"NOSETUPKEY", {"", "0", "", "", "3", "0", "", "", "", ""}},
      // A DETECT that is only part of the detect text does not select its entry.
      {"PCI\\VEN_8086&DEV_2592&SUBSYS_00000000&REV_01", {}},
      {"NOTHING", {}},
      // Names that would leave their folders: no fields at all.
      {"NOIDKEY", {}},
      {"BADIDKEY", {}},
      {"CLIMBKEY", {}},
  };
  rig.machine.write("C:\\NorvikSetup\\tool\\setup.exe", "x");
  for (const auto& c : cases) EXPECT_EQ(rig.get(c.detect), c.want) << c.detect;
  EXPECT_TRUE(fields(webagent::Setup_Fields_Get(rig.a, Rig::path("missing.xml"), "PLAINKEY")).empty());

  // A full setup folder written with doubled backslashes is taken as it is.
  rig.a.full_setup_dir = "C:\\\\NorvikSetup\\\\";
  EXPECT_EQ(rig.get("plainkey")[3], "C:\\\\NorvikSetup\\\\tool\\\\setup.exe");
}

TEST(SetupFields, TypeTwoFromTheFullSetupFolderIsCopiedToTemp) {
  FieldsRig rig;
  rig.machine.write("C:\\NorvikSetup\\DRIVER\\CD\\setup.exe", "setup");
  rig.machine.write("C:\\NorvikSetup\\DRIVER\\CD\\data.cab", "data");
  rig.machine.write("C:\\NorvikSetup\\DRIVER\\CD\\sub\\more.txt", "more");
  rig.machine.write("C:\\NorvikSetup\\DRIVER\\CD\\hidden.dat", "h");
  plat::set_attributes("C:\\NorvikSetup\\DRIVER\\CD\\data.cab", plat::kAttrReadOnly);
  plat::set_attributes("C:\\NorvikSetup\\DRIVER\\CD\\hidden.dat", plat::kAttrHidden | plat::kAttrReadOnly);
  // What an earlier copy left is replaced.
  rig.machine.write("C:\\temp\\DRIVER\\CD\\stale.txt", "old");

  const Fields f = rig.get("cdkey");
  ASSERT_EQ(f.size(), 10u);
  EXPECT_EQ(f[3], "C:\\\\temp\\\\DRIVER\\\\CD\\\\setup.exe");
  EXPECT_EQ(f[4], "1");
  EXPECT_EQ(plat::read_file("C:\\temp\\DRIVER\\CD\\setup.exe").value_or(""), "setup");
  EXPECT_EQ(plat::read_file("C:\\temp\\DRIVER\\CD\\sub\\more.txt").value_or(""), "more");
  EXPECT_FALSE(plat::file_exists("C:\\temp\\DRIVER\\CD\\stale.txt"));
  EXPECT_EQ(plat::get_attributes("C:\\temp\\DRIVER\\CD\\data.cab").value_or(0) & plat::kAttrReadOnly, 0u);
  EXPECT_NE(plat::get_attributes("C:\\temp\\DRIVER\\CD\\hidden.dat").value_or(0) & plat::kAttrHidden, 0u);
  // Only the copy is in the temporary folder: no working folder stays beside it.
  std::vector<std::string> names;
  for (const auto& e : plat::find_files("C:\\temp\\*.*")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"DRIVER"}));
}

TEST(SetupFields, FailedCopyLeavesNothingBehind) {
  FieldsRig rig;
  ncutest::ProcessReaper reaper;
  rig.machine.write("C:\\NorvikSetup\\DRIVER\\CD\\setup.exe", "setup");
  // The setup of an earlier copy still runs: its folder cannot be replaced.
  rig.machine.write("C:\\temp\\DRIVER\\CD\\old.exe", ncutest::idle_program());
  plat::Process p = plat::start_process("\"C:\\temp\\DRIVER\\CD\\old.exe\"", plat::kShowHide);
  ASSERT_TRUE(p.valid());
  EXPECT_TRUE(rig.get("CDKEY").empty());
  std::vector<std::string> names;
  for (const auto& e : plat::find_files("C:\\temp\\*.*")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"DRIVER"}));
  EXPECT_FALSE(plat::file_exists("C:\\temp\\DRIVER\\CD\\setup.exe"));
  p.terminate(1);
}
