// The self-update areas of the sample server (data/server/site/auto_two/): one for each
// sample profile, each offering the profile's fresh machine exactly one changed file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/mod_str_Ver.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "setuptools/shared/modUpdate.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

// Built from the source folder fixed at compile time, so the test does not depend on the working
// directory. These are host paths, read with host_read and std::filesystem, not paths inside the
// temporary machine.
const fs::path kAreas = fs::path(NCU_SOURCE_DIR) / "data" / "server" / "site" / "auto_two";
const fs::path kProfiles = fs::path(NCU_SOURCE_DIR) / "data" / "profiles";

// Gives the text after the first "key=" at the start of a trimmed line, or an empty string if the
// file or the key is missing. Trimming also removes the CR that splitting at LF leaves behind.
std::string fact(const fs::path& machine_ini, std::string_view key) {
  const auto bytes = plat::host_read(machine_ini).value_or("");
  for (const auto& line : plat::split(bytes, '\n')) {
    const std::string t = plat::trim(line);
    if (t.starts_with(std::string(key) + "=")) return t.substr(key.size() + 1);
  }
  return {};
}

TEST(SampleUpdateArea, EachProfileGetsOneChangedFile) {
  int profiles = 0;
  for (const auto& prof : fs::directory_iterator(kProfiles)) {
    const fs::path ini = prof.path() / "machine.ini";
    if (!fs::exists(ini)) continue;
    ++profiles;
    SCOPED_TRACE(prof.path().filename().string());
    // Only 1042 selects 0012; every other value, including a missing one, falls back to 0009.
    const std::string lang = fact(ini, "ui_lang") == "1042" ? "0012" : "0009";
    const fs::path area = kAreas / fact(ini, "Model") / lang;
    ASSERT_TRUE(fs::is_directory(area)) << area;

    // The area as the updater fetches it, in a machine so that the INI rules apply.
    ncutest::TempMachine m;
    for (const char* f : {"filever.dat", "update.dat", "filedate.ini"})
      m.write(std::string("C:\\area\\") + f, plat::host_read(area / f).value_or(""));
    const std::string filever = plat::split(plat::host_read(area / "filever.dat").value_or(""), '\n')[0];
    EXPECT_EQ(common::Version_Compare(plat::trim(filever), "1.0.0.0"), 1) << "newer than a fresh installation";

    int changed = 0;
    const auto entries = setuptools::Update_Dat_Parse(plat::read_file("C:\\area\\update.dat").value_or(""));
    ASSERT_FALSE(entries.empty());
    for (const auto& e : entries) {
      std::string date, size;
      // A file that filedate.ini does not list gets an empty date, which the rule never reports as
      // changed. This is how an area can list many files and still offer just one.
      plat::get_private_profile_string("dateinfo", e.name, "", date, 128, "C:\\area\\filedate.ini");
      plat::get_private_profile_string("sizeinfo", e.name, "", size, 128, "C:\\area\\filedate.ini");
      // A fresh machine keeps no list and no [userinfo] filedate.
      if (!setuptools::User_Update_File_Check("", date, "")) continue;
      ++changed;
      std::string name = e.name;
      // Entry names may hold backslashes, which a host path need not treat as separators.
      std::replace(name.begin(), name.end(), '\\', '/');
      const fs::path data = area / "data" / name;
      ASSERT_TRUE(fs::exists(data)) << data;
      // Compared as text, so the listed size must be plain decimal digits without padding or a
      // unit.
      EXPECT_EQ(std::to_string(fs::file_size(data)), size) << "the listed size is the file's";
    }
    EXPECT_EQ(changed, 1);
  }
  // Guards against a loop that found nothing and so checked nothing. Adding or removing a sample
  // profile means changing this number.
  EXPECT_EQ(profiles, 3);
}

}  // namespace
