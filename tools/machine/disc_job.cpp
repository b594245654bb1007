// ncumachine cd insert|eject: the product CD put into or taken out of the machine's CD drive;
// the running programs hear of it as Windows tells them, by a device-change message.

#include <cctype>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/discs.h"
#include "tools/cli.h"

namespace {

// "D", "D:" or "D:\" -> 'D'; 0 for anything else.
char drive_arg(const std::string& a) {
  if (a.empty() || a.size() > 3 || !std::isalpha(static_cast<unsigned char>(a[0]))) return 0;
  if (a.size() >= 2 && a[1] != ':') return 0;
  if (a.size() == 3 && a[2] != '\\' && a[2] != '/') return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(a[0])));
}

}  // namespace

// args: insert|eject [DRIVE:] [FOLDER] (FOLDER for insert: a host folder whose files become
// the disc; without it the disc that was ejected goes back in).
int cmd_cd(const std::vector<std::string>& args) {
  if (args.empty() || (args[0] != "insert" && args[0] != "eject")) return 2;
  const bool insert = args[0] == "insert";
  size_t next = 1;
  char letter = 0;
  if (next < args.size() && drive_arg(args[next])) letter = drive_arg(args[next++]);
  std::optional<std::filesystem::path> content;
  if (insert && next < args.size()) {
    if (!cli::is_name(args[next])) return 2;
    content = std::filesystem::absolute(args[next++]);
  }
  if (next != args.size()) return 2;
  if (!letter) letter = plat::first_cd_drive();
  if (!letter) {
    std::cerr << "ncumachine: the machine has no CD drive\n";
    return 1;
  }
  const bool done = insert ? plat::insert_disc(letter, content) : plat::eject_disc(letter);
  if (!done) {
    std::cerr << "ncumachine: drive " << letter << ": "
              << (insert ? "holds a disc already, or there is no disc to insert" : "holds no disc") << "\n";
    return 1;
  }
  std::cout << "drive " << letter << ": disc " << (insert ? "inserted" : "ejected") << "\n";
  return 0;
}
