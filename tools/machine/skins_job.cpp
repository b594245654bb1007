// The window pictures of a machine: drawn by ncuskins (built beside the machine tool when Qt
// is there) into the install folder's html\img\kor\ and html\img\eng\.

#include "tools/machine/skins_job.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

#include "platform/file.h"
#include "platform/path.h"

extern char** environ;

namespace machine_tool {

Skins_Result draw_skins(const std::filesystem::path& bin, const std::string& install_dir) {
  const std::filesystem::path drawer = bin / "ncuskins";
  if (!std::filesystem::exists(drawer)) return Skins_Result::NotBuilt;
  const std::string img = install_dir + "html\\img";
  if (!plat::make_dirs(img)) return Skins_Result::Failed;
  const std::string out = plat::host_path(img).string();
  const std::string program = drawer.string();
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(out.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return Skins_Result::Failed;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Skins_Result::Failed;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Skins_Result::Drawn : Skins_Result::Failed;
}

}  // namespace machine_tool
