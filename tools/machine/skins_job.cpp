// The window pictures of a machine: drawn by ncuskins (built beside the machine tool when Qt
// is there) into the install folder's html\img\kor\ and html\img\eng\, and the main window's into
// its image\kor\ and image\eng\.

#include "tools/machine/skins_job.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/file.h"
#include "platform/path.h"

extern char** environ;

namespace machine_tool {

namespace {

// Runs the drawer into a host folder, with a table (empty: its own).
bool run_drawer(const std::string& program, const std::string& out, const std::string& table) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(out.c_str())};
  if (!table.empty()) argv.push_back(const_cast<char*>(table.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

Skins_Result draw_skins(const std::filesystem::path& bin, const std::string& install_dir) {
  const std::filesystem::path drawer = bin / "ncuskins";
  if (!std::filesystem::exists(drawer)) return Skins_Result::NotBuilt;
  const std::string img = install_dir + "html\\img";
  // The main window's pictures: image\ of the auto-start folder, which the install folder is.
  const std::string image = install_dir + "image";
  if (!plat::make_dirs(img) || !plat::make_dirs(image)) return Skins_Result::Failed;
  const std::string program = drawer.string();
  if (!run_drawer(program, plat::host_path(img).string(), "")) return Skins_Result::Failed;
  if (!run_drawer(program, plat::host_path(image).string(), NCU_MAIN_SKIN_TABLE)) return Skins_Result::Failed;
  return Skins_Result::Drawn;
}

}  // namespace machine_tool
