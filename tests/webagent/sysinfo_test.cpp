// Job 4: the system information file from WMI, the registry and the language texts.

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "list_fixtures.h"
#include "platform/registry.h"
#include "webagent/detect_jobs.h"

using namespace agenttest;

namespace {

// The values are given in pieces that the job has to join: two modules of 268435456 bytes, 256 MB
// each, must come out as 512MB RAM, the SMBIOS numbers 2 and 4 as 2.4, and caption, service pack
// and build number as one OS text.
constexpr const char* kWmi = R"INI(
[wmi]
available=1
[Win32_ComputerSystem]
Name=MINSU-NB
Manufacturer=Norvik
Model=NT-R560
[Win32_BIOS]
SMBIOSBIOSVersion=03CA.M001
SMBIOSMajorVersion=2
SMBIOSMinorVersion=4
[Win32_OperatingSystem]
Caption=Microsoft Windows XP Home Edition
CSDVersion=Service Pack 2
BuildNumber=2600
[Win32_PhysicalMemory.0]
Capacity=268435456
[Win32_PhysicalMemory.1]
Capacity=268435456
)INI";

// The DirectX number 4.09.00.0904 must come out under the name DirectX 9.0c with its third part
// widened to four digits, while the Media Player version only gains the prefix "Ver.".
constexpr const char* kRegistry = R"REG(
[HKEY_LOCAL_MACHINE\HARDWARE\DESCRIPTION\System\CentralProcessor\0]
"ProcessorNameString"="Intel(R) Core(TM)2 CPU T5600"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\DirectX]
"Version"="4.09.00.0904"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\MediaPlayer\9.0\Registration]
"UDBVersion"="9.00.00.3250"
)REG";

// Keeps the root's children in document order, so comparing the whole vector also catches a
// missing, extra or misplaced element.
std::vector<std::pair<std::string, std::string>> elements() {
  std::vector<std::pair<std::string, std::string>> out;
  const auto doc = Load("sysinfo.xml");
  for (auto c : doc.root().children()) out.emplace_back(c.name(), plat::xml_text(c));
  return out;
}

using Elements = std::vector<std::pair<std::string, std::string>>;

}  // namespace

TEST(Sysinfo, KoreanNotebook) {
  Rig rig(std::string(ncutest::kKoreanNotebook) + kWmi);
  // The notebook's user is a standard user, who may read the machine's keys: the job opens
  // them for reading only.
  rig.machine.set_fact("user", "admin", "0");
  EXPECT_TRUE(plat::reg_import(kRegistry));
  rig.write("html\\pool\\kor\\loc_strings.xml", kLocStrings);
  webagent::Sysinfo_Xml_Write(rig.a);
  EXPECT_EQ(std::string(Load("sysinfo.xml").root().name()), "SYSINFO_LIST");
  // COUNTRY is the language id written in hexadecimal without a prefix: Korean, 1042, gives 412.
  // HARDWARE and SOFTWARE must be present although their text is empty.
  EXPECT_EQ(elements(), (Elements{{"INST_PATH", kInst},
                                  {"COMNAME", "MINSU-NB"},
                                  {"OS", "Microsoft Windows XP Home Edition Service Pack 2(BUILD 2600)"},
                                  {"SYSLANG", "Korean"},
                                  {"LANG", "Korean"},
                                  {"COUNTRY", "412"},
                                  {"MANUFACTURER", "Norvik"},
                                  {"MODEL", "NT-R560"},
                                  {"BIOS", "03CA.M001"},
                                  {"SMBIOS", "2.4"},
                                  {"CPU", "Intel(R) Core(TM)2 CPU T5600"},
                                  {"MEMORY", "512MB RAM"},
                                  {"DIRECTX", "DirectX 9.0c (4.09.0000.0904)"},
                                  {"WMP", "Ver.9.00.00.3250"},
                                  {"HARDWARE", ""},
                                  {"SOFTWARE", ""}}));
  // A second run writes the file whole again.
  const std::string first = Rig::read("sysinfo.xml");
  webagent::Sysinfo_Xml_Write(rig.a);
  EXPECT_EQ(Rig::read("sysinfo.xml"), first);
}

TEST(Sysinfo, WithoutWmiAndWithOtherVersions) {
  Rig rig;
  rig.machine.set_fact("wmi", "available", "0");
  // 1036 is 0x40C, and its text is found under NO="C", just as 0x409 finds NO="9"; a lookup by the
  // decimal 12 would miss the entry.
  rig.machine.set_fact("system", "ui_lang", "1036");  // French: a hexadecimal letter in the id
  EXPECT_TRUE(plat::reg_import(R"REG(
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\DirectX]
"Version"="4.08.01.0881"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\MediaPlayer\10.0\Registration]
"UDBVersion"="10.00.00.3646"
)REG"));
  rig.write("html\\pool\\eng\\loc_strings.xml",
            "<S><LANG_STR NO=\"C\">French</LANG_STR><LANG_STR NO=\"9\">English</LANG_STR></S>");
  webagent::Sysinfo_Xml_Write(rig.a);
  const auto e = elements();
  // The checks below index by position, so a shorter list has to stop the test here. It also shows
  // that no element is dropped when WMI is not available.
  ASSERT_EQ(e.size(), 16u);
  EXPECT_EQ(e[1], (std::pair<std::string, std::string>{"COMNAME", ""}));
  EXPECT_EQ(e[2].second, "");
  EXPECT_EQ(e[3].second, "French");
  EXPECT_EQ(e[4].second, "English");
  EXPECT_EQ(e[5].second, "409");
  // Without memory modules the sum is zero and is still written as a number, unlike the computer
  // name and OS, which go empty.
  EXPECT_EQ(e[11].second, "0MB RAM");
  EXPECT_EQ(e[12].second, "4.08.01.0881");
  // This version sits under the 10.0 key where the first test had 9.0, so the job must not depend
  // on one fixed key.
  EXPECT_EQ(e[13].second, "Ver.10.00.00.3646");
}
