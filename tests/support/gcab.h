#pragma once
// Cabinets for tests, made by gcab from files given by relative name and content.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace ncutest {

// True when the gcab program is on the PATH.
inline bool have_gcab() { return std::system("command -v gcab >/dev/null 2>&1") == 0; }

// Writes a cabinet at a host path holding the files (relative name -> bytes); scratch is a
// host folder used for the members and removed afterwards. False when gcab failed.
inline bool make_cab(const std::filesystem::path& cab, const std::map<std::string, std::string>& files,
                     const std::filesystem::path& scratch, bool compress = true) {
  namespace fs = std::filesystem;
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  fs::create_directories(cab.parent_path());
  std::string cmd = "cd '" + scratch.string() + "' && gcab -c " + (compress ? "-z " : "") + "'" + cab.string() + "'";
  for (const auto& [rel, bytes] : files) {
    fs::create_directories((scratch / rel).parent_path());
    std::ofstream(scratch / rel, std::ios::binary) << bytes;
    cmd += " '" + rel + "'";
  }
  cmd += " >/dev/null";
  const bool ok = std::system(cmd.c_str()) == 0;
  fs::remove_all(scratch);
  return ok;
}

}  // namespace ncutest
