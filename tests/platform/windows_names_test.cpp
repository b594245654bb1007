// Names as Windows treats them: paths (trailing dots and blanks, device names, the system
// folder of a 64-bit machine), INI sections and keys, registry key names, and numbers of
// machine.ini and the device list.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;
using ncutest::TempMachine;

TEST(WinPath, TrailingDotsAndBlanksGoAndDevicesAreNoFiles) {
  TempMachine m;
  struct Case {
    const char* win;
    const char* full;  // "" for a path that names no file
  } cases[] = {
      {"C:\\a.\\b. \\c.txt.", "C:\\a\\b\\c.txt"},
      {"C:\\a\\...\\b", "C:\\a\\b"},
      {"C:\\a\\ \\b", "C:\\a\\b"},
      {"C:\\a\\*.", "C:\\a\\*."},  // a pattern keeps its dot
      {"C:\\dir\\NUL", ""},
      {"C:\\dir\\con.txt", ""},
      {"C:\\dir\\Aux .log", ""},
      {"C:\\PRN\\x.txt", ""},
      {"C:\\COM1", ""},
      {"C:\\lpt9.dat", ""},
      {"C:\\COM10", "C:\\COM10"},
      {"C:\\LPT0", "C:\\LPT0"},
      {"C:\\console.txt", "C:\\console.txt"},
      {"C:\\nullify", "C:\\nullify"},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::win_full_path(c.win), c.full) << c.win;

  // A write to a device name makes no file; a name with a trailing dot is the name without.
  EXPECT_FALSE(plat::write_file("C:\\nul", "x"));
  EXPECT_FALSE(plat::write_file("C:\\con.txt", "x"));
  EXPECT_FALSE(fs::exists(m.root() / "drives/c/nul"));
  EXPECT_FALSE(fs::exists(m.root() / "drives/c/con.txt"));
  ASSERT_TRUE(plat::write_file("C:\\f.txt. ", "y"));
  EXPECT_EQ(plat::read_file("C:\\f.txt").value_or(""), "y");
  EXPECT_TRUE(plat::file_exists("C:\\F.TXT..."));
}

// Our programs are 32-bit programs: on a 64-bit machine their system32 is SysWOW64, as
// Windows redirects it, and Sysnative is the real one.
TEST(WinPath, SystemFolderOfA64BitMachineIsRedirected) {
  TempMachine m;
  struct Case {
    const char* bits;
    const char* win;
    const char* host;  // below the machine folder
  } cases[] = {
      {"64", "C:\\WINDOWS\\system32\\extrac32.exe", "drives/c/WINDOWS/SysWOW64/extrac32.exe"},
      {"64", "c:\\windows\\SYSTEM32", "drives/c/WINDOWS/SysWOW64"},
      {"64", "C:\\WINDOWS\\system32\\drivers\\etc\\hosts", "drives/c/WINDOWS/system32/drivers/etc/hosts"},
      {"64", "C:\\WINDOWS\\system32\\drivers\\x.sys", "drives/c/WINDOWS/SysWOW64/drivers/x.sys"},
      {"64", "C:\\WINDOWS\\system32\\catroot\\a.cat", "drives/c/WINDOWS/system32/catroot/a.cat"},
      {"64", "C:\\WINDOWS\\system32\\spool\\a", "drives/c/WINDOWS/system32/spool/a"},
      {"64", "C:\\WINDOWS\\Sysnative\\a.dll", "drives/c/WINDOWS/system32/a.dll"},
      {"64", "C:\\WINDOWS\\SysWOW64\\a.dll", "drives/c/WINDOWS/SysWOW64/a.dll"},
      {"64", "C:\\other\\system32\\a.dll", "drives/c/other/system32/a.dll"},
      {"32", "C:\\WINDOWS\\system32\\extrac32.exe", "drives/c/WINDOWS/system32/extrac32.exe"},
      {"32", "C:\\WINDOWS\\Sysnative\\a.dll", "drives/c/WINDOWS/Sysnative/a.dll"},
  };
  for (const auto& c : cases) {
    m.set_fact("system", "bits", c.bits);
    EXPECT_EQ(plat::host_path(c.win), m.root() / c.host) << c.bits << " " << c.win;
  }
  m.set_fact("system", "bits", "64");
  m.set_fact("system", "windows_dir", "D:\\WinNT");
  EXPECT_EQ(plat::host_path("D:\\WinNT\\System32\\a.dll"), m.root() / "drives/d/WinNT/SysWOW64/a.dll");
  EXPECT_EQ(plat::host_path("C:\\WINDOWS\\system32\\a.dll"), m.root() / "drives/c/WINDOWS/system32/a.dll");
}

// Sections and keys compare over characters: the trail byte of a double-byte character is
// no letter (on a Korean machine '갂' is 81 41 and '갵' 81 61), and letters beyond ASCII
// ignore case as ASCII ones do.
TEST(IniNames, CompareOverCharactersWithoutRegardToCase) {
  struct Case {
    const char* facts;
    const char* first;
    const char* second;
    bool same;
  } cases[] = {
      {ncutest::kKoreanNotebook, "갂", "갵", false},       // 81 41 and 81 61
      {ncutest::kKoreanNotebook, "키A", "키a", true},      // the ASCII letter after it still folds
      {ncutest::kEnglishDesktop, "Émile", "émile", true},  // C9 and E9
      {ncutest::kEnglishDesktop, "Key", "KEY", true},      // as before
      {ncutest::kEnglishDesktop, "Ä", "A", false},         // no accent is dropped
  };
  const char* ini = "C:\\WINDOWS\\names.ini";
  for (const auto& c : cases) {
    TempMachine m(c.facts);
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    for (const bool as_section : {false, true}) {
      auto write = [&](const char* name, const char* v) {
        return as_section ? plat::write_private_profile_string(name, "k", v, ini)
                          : plat::write_private_profile_string("s", name, v, ini);
      };
      auto read = [&](const char* name) {
        std::string out;
        if (as_section)
          plat::get_private_profile_string(name, "k", "", out, 128, ini);
        else
          plat::get_private_profile_string("s", name, "", out, 128, ini);
        return out;
      };
      ASSERT_TRUE(write(c.first, "1"));
      ASSERT_TRUE(write(c.second, "2"));
      EXPECT_EQ(read(c.first), c.same ? "2" : "1") << (as_section ? "section" : "key");
      EXPECT_EQ(read(c.second), "2") << (as_section ? "section" : "key");
      plat::delete_file(ini);
    }
  }
}

// A key name holds no control character: a line break must not add a key to the hive file.
TEST(RegistryNames, ControlCharactersAreRefused) {
  TempMachine m;
  const char* names[] = {"Evil\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Injected]", "a\rb", "tab\there", "del\x7f", "bell\a"};
  for (const char* name : names) {
    plat::HKey k = 0;
    EXPECT_EQ(plat::reg_create_key(plat::HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\") + name, k),
              plat::ERROR_BAD_PATHNAME)
        << name;
    EXPECT_EQ(plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\") + name, plat::KEY_READ, k),
              plat::ERROR_BAD_PATHNAME)
        << name;
  }
  plat::HKey k = 0;
  ASSERT_EQ(plat::reg_create_key(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Plain Name (x86)", k), plat::ERROR_SUCCESS);
  plat::reg_close_key(k);
  EXPECT_EQ(plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Injected", plat::KEY_READ, k),
            plat::ERROR_FILE_NOT_FOUND);
  std::string error;
  EXPECT_FALSE(plat::reg_import("[HKEY_LOCAL_MACHINE\\SOFTWARE\\a\tb]\n", &error));
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

// A 64-bit Windows always has HKLM\SOFTWARE\Wow6432Node, so a 32-bit program opens its
// SOFTWARE before anything was written there; a 32-bit Windows has no such branch.
TEST(RegistryNames, TheThirtyTwoBitBranchOfA64BitMachineIsAlwaysThere) {
  TempMachine m;
  struct Case {
    const char* bits;
    const char* path;
    uint32_t sam;
    long rc;
  } cases[] = {
      {"64", "SOFTWARE", plat::KEY_READ, plat::ERROR_SUCCESS},
      {"64", "SOFTWARE\\Wow6432Node", plat::KEY_READ | plat::KEY_WOW64_64KEY, plat::ERROR_SUCCESS},
      {"64", "SOFTWARE", plat::KEY_READ | plat::KEY_WOW64_64KEY, plat::ERROR_SUCCESS},
      {"32", "SOFTWARE\\Wow6432Node", plat::KEY_READ, plat::ERROR_FILE_NOT_FOUND},
      {"32", "SOFTWARE", plat::KEY_READ, plat::ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    m.set_fact("system", "bits", c.bits);
    plat::HKey k = 0;
    EXPECT_EQ(plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, c.path, c.sam, k), c.rc) << c.bits << " " << c.path;
    if (k) {
      std::string name;
      EXPECT_EQ(plat::reg_enum_key(k, 0, name), c.sam & plat::KEY_WOW64_64KEY && std::string(c.path) == "SOFTWARE"
                                                    ? plat::ERROR_SUCCESS
                                                    : plat::ERROR_NO_MORE_ITEMS)
          << c.path;
      plat::reg_close_key(k);
    }
  }
}

TEST(Numbers, OneParserDecimalUnlessMarkedHex) {
  struct Case {
    const char* text;
    plat::IntForm form;
    std::optional<long long> value;
  } cases[] = {
      {"08", plat::IntForm::kDecimal, 8},
      {"010", plat::IntForm::kDecimal, 10},
      {" -42\t", plat::IntForm::kDecimal, -42},
      {"+7", plat::IntForm::kDecimal, 7},
      {"0x200", plat::IntForm::kDecimal, std::nullopt},
      {"0x200", plat::IntForm::kDecimalOrHex, 512},
      {"010", plat::IntForm::kDecimalOrHex, 10},
      {"ff", plat::IntForm::kHex, 255},
      {"9223372036854775807", plat::IntForm::kDecimal, 9223372036854775807LL},
      {"-9223372036854775808", plat::IntForm::kDecimal, std::numeric_limits<long long>::min()},
      {"9223372036854775808", plat::IntForm::kDecimal, std::nullopt},
      {"99999999999999999999", plat::IntForm::kDecimal, std::nullopt},
      {"", plat::IntForm::kDecimal, std::nullopt},
      {"-", plat::IntForm::kDecimal, std::nullopt},
      {"+-1", plat::IntForm::kDecimal, std::nullopt},
      {"1 2", plat::IntForm::kDecimal, std::nullopt},
      {"12abc", plat::IntForm::kDecimal, std::nullopt},
      {"1e3", plat::IntForm::kDecimal, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::parse_int(c.text, c.form), c.value) << "'" << c.text << "'";
}

TEST(Numbers, MachineFactsAndTheDeviceListAreDecimal) {
  TempMachine m;
  m.set_facts("[system]\nmajor=06\nminor=010\nsuite_mask=0x0300\nbuild=2600x\n");
  EXPECT_EQ(plat::machine_fact_int("system", "major"), 6);
  EXPECT_EQ(plat::machine_fact_int("system", "minor"), 10);
  EXPECT_EQ(plat::machine_fact_int("system", "suite_mask"), 0x300);
  EXPECT_EQ(plat::machine_fact_int("system", "build", 1), 1);
  plat::host_replace(m.root() / "devices" / "pnp.ini",
                     "[PCI\\VEN_1\\0]\nhardware_ids=PCI\\VEN_1\nbus=08\ndevice=010\nfunction=0\nproblem=028\n");
  const auto devices = plat::pnp_devices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].bus, 8);
  EXPECT_EQ(devices[0].device, 10);
  EXPECT_EQ(devices[0].function, 0);
  EXPECT_EQ(devices[0].problem, 28);
}

}  // namespace
