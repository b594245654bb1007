#pragma once
// Whether a Windows hotfix is installed: the hotfix keys of Windows XP and of Media Center,
// chosen by the OS code (the hotfixes of a service-pack level are listed under the next
// level's key).

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Engine;

// The key below HKEY_LOCAL_MACHINE that lists the hotfixes of the OS code's level, under
// the given product folder ("Windows XP" or "Media Center 2005"); "" for an OS code that
// has none (64-bit, LH, older Windows).
std::string Hotfix_Key_Get(std::string_view os_code, std::string_view product);

// True when a subkey of the key for the engine's OS code names the hotfix, or its
// "Description" does (both without regard to case); the Media Center key is asked first
// when the OS code is a Media Center code.
bool Hotfix_Installed(const Engine& e, std::string_view hotfix_id);
bool MCE_Hotfix_Installed(const Engine& e, std::string_view hotfix_id);

// The hotfix keys for the engine's OS code read once, for many questions in one step of the
// program: installed() answers as Hotfix_Installed does on the keys as they were read.
class Hotfix_Index {
 public:
  explicit Hotfix_Index(const Engine& e);
  bool installed(std::string_view hotfix_id) const;

 private:
  void add(std::string_view text);

  // Every non-blank subkey name and Description of the keys, upper-cased, one after another
  // (a hotfix id is found inside one of them, never across two), and where each ends.
  std::string texts_;
  std::vector<size_t> ends_;
};

}  // namespace engine
