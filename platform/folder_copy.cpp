/*
 * Walks one folder with find_files and copies each entry over another folder, calling itself for
 * subfolders. Each copy stands before "&& ok", so an earlier failure does not skip it.
 */
#include "platform/folder_copy.h"

#include <string>

#include "platform/file.h"
#include "platform/path.h"

namespace plat {

bool copy_folder_over(std::string_view from, std::string_view to) {
  if (!dir_exists(from)) return false;
  if (!dir_exists(to) && !make_dirs(to)) return false;
  bool ok = true;
  for (const auto& e : find_files(win_join(from, "*.*"))) {
    const std::string src = win_join(from, e.name);
    const std::string dst = win_join(to, e.name);
    if (e.is_dir)
      ok = copy_folder_over(src, dst) && ok;
    else
      ok = copy_file(src, dst, false) && ok;
  }
  return ok;
}

}  // namespace plat
