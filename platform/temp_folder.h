#pragma once
// A private working folder under the Windows Temp folder (<Windows folder>\Temp): a name no
// other program or run of ours uses, made by this call alone, and removed with everything in
// it when its holder goes. Setups copied or unpacked for one install run there, so a second
// run or another program never finds, overwrites or starts what the first one left.

#include <string>
#include <string_view>

namespace plat {

// Makes a new folder <Windows folder>\Temp\<prefix><unique part> (the Temp folder is
// created when missing) and gives its Windows path without a trailing backslash; empty when
// no folder could be made. The folder did not exist before: an existing one is never
// taken over.
std::string make_private_temp_dir(std::string_view prefix);

// Holds a private folder and removes it with its content when it goes out of scope.
class PrivateTempDir {
 public:
  explicit PrivateTempDir(std::string_view prefix) : path_(make_private_temp_dir(prefix)) {}
  ~PrivateTempDir();
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;

  bool valid() const { return !path_.empty(); }
  // Windows path without a trailing backslash; empty when the folder could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace plat
