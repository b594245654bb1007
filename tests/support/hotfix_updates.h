#pragma once
// Hot fixes as the update server offers them in a road test: the setup of each (the installer
// stand-in that writes a file and the hot fix's key) and its record in a model's catalogue, a
// Windows update fetched from the folder named by its id.

#include <string>
#include <vector>

#include "../engine/engine_fixtures.h"
#include "common/modregistry.h"
#include "installers.h"
#include "platform/file.h"

namespace ncutest {

// Where the installers enter the hot fixes (below HKEY_LOCAL_MACHINE).
inline constexpr const char* kHotfixKeys = "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\";

struct Hotfix_Update {
  const char* id;    // the catalogue's up_listid
  const char* kb;    // the hot fix's number, its key below kHotfixKeys
  const char* file;  // a Windows path its setup writes, its number in it
};

// Its setup's path on the update server.
inline std::string hotfix_setup_path(const Hotfix_Update& u) { return std::string("/drvdata/") + u.id + "/setup.exe"; }

// Its setup: the file with its number, and its key with the description "Hotfix".
inline std::string hotfix_setup(const Hotfix_Update& u) {
  return Installer()
      .file(u.file, u.kb)
      .reg(std::string("HKEY_LOCAL_MACHINE\\") + kHotfixKeys + u.kb, "Description", "Hotfix")
      .bytes();
}

// Its record: a Windows update of this number that the machine lacks until its key is there,
// setup.exe of `setup_size` bytes, run without a switch.
inline engine::Update_Values hotfix_record(const Hotfix_Update& u, size_t setup_size) {
  return enginetest::Record({{"up_listid", u.id},
                             {"up_type", "W"},
                             {"up_typevds", u.kb},
                             {"up_install_con", ""},
                             {"up_install_str", ""},
                             {"up_devlang", enginetest::kAbsent},
                             {"up_setuptype", "1"},
                             {"up_exename", "0"},
                             {"up_silent", "0"},
                             {"up_filepath", u.id},
                             {"up_filename", "setup.exe"},
                             {"up_filesize", std::to_string(setup_size)},
                             {"up_reasontitle", std::string("Security update ") + u.kb}});
}

// What its setup should have left and did not: its file, its key ("" once it ran).
inline std::string hotfix_missing(const Hotfix_Update& u) {
  if (plat::read_file(u.file).value_or("") != u.kb) return std::string(u.file) + " is not installed";
  if (common::Reg_String_Read(plat::HKEY_LOCAL_MACHINE, std::string(kHotfixKeys) + u.kb, "Description") != "Hotfix")
    return std::string(u.kb) + " is not in the registry";
  return {};
}

}  // namespace ncutest
