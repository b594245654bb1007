#pragma once
// A folder copy with overwrite (the file system object's CopyFolder with
// replacement): the content of one folder, with its subfolders, copied over
// another folder.

#include <string_view>

namespace plat {

// Copies every file and subfolder below from into to, creating to and missing
// subfolders. Existing files are replaced, each in one atomic step. Goes on
// past a file that cannot be copied (a read-only target, a missing folder) and
// returns false when any failed or when from is no folder.
bool copy_folder_over(std::string_view from, std::string_view to);

}  // namespace plat
