/*
 * Checks path parts by their text alone, without touching the disk: Relative_Path_Ok cuts a path
 * at its separators and puts each non-empty part through Plain_Name_Ok.
 */
#include "engine/path_guard.h"

namespace engine {

bool Plain_Name_Ok(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // char may be signed; without the cast, bytes from 128 up would be negative and refused as
    // control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32) return false;
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|': return false;
      default: break;
    }
  }
  // Windows drops trailing dots and blanks, so "..." or ". ." would name the parent.
  const auto last = name.find_last_not_of(". ");
  return last != std::string_view::npos;
}

bool Relative_Path_Ok(std::string_view path) {
  bool any = false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    const auto part = path.substr(start, end - start);
    if (!part.empty()) {
      // One bad part refuses the whole path: "a\..\b" fails at "..".
      if (!Plain_Name_Ok(part)) return false;
      any = true;
    }
    start = end + 1;
  }
  // Still false for an empty path or one of separators only, since neither names a file.
  return any;
}

}  // namespace engine
