/*
 * Wraps platform file calls and cuts texts by converting them to ANSI bytes, slicing the bytes and
 * converting the slice back.
 */
#include "common/Module1.h"

#include "forms/loop.h"
#include "platform/ansi.h"
#include "platform/file.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace common {

std::string Windows_Dir_Get() { return plat::windows_dir(); }

bool FileExists(std::string_view path) { return plat::file_exists(path); }

bool File_Copy_Over(std::string_view source, std::string_view target) {
  // Blank paths and a missing source count as success, so true does not prove that a copy was
  // made.
  if (plat::trim(source, " ").empty() || plat::trim(target, " ").empty()) return true;
  if (!FileExists(source)) return true;
  if (FileExists(target)) {
    // Windows refuses to delete a read-only file, so the attributes go first.
    plat::set_attributes(target, plat::kAttrNormal);
    plat::delete_file(target);
    forms::Do_Events();
  }
  return plat::copy_file(source, target, false);
}

long Ansi_Len(std::string_view text) { return static_cast<long>(plat::ansi_length(text)); }

std::string Ansi_Left(std::string_view text, long n) {
  if (n < 0) return {};
  const std::string a = plat::to_ansi(text);
  return plat::from_ansi(std::string_view(a).substr(0, static_cast<size_t>(n)));
}

std::string Ansi_Right(std::string_view text, long n) {
  if (n < 0) return {};
  const std::string a = plat::to_ansi(text);
  // The clamp keeps a.size() - take from wrapping below zero: 10 bytes asked of a 4-byte text give
  // all 4.
  const size_t take = std::min(a.size(), static_cast<size_t>(n));
  return plat::from_ansi(std::string_view(a).substr(a.size() - take));
}

std::string Ansi_Mid(std::string_view text, long start, std::optional<long> count) {
  if (start < 1 || (count && *count < 0)) return {};
  const std::string a = plat::to_ansi(text);
  const size_t from = static_cast<size_t>(start - 1);
  // substr throws when its start lies past the end, hence this test. On "abcdef", start 3 and
  // count 2 give offset 2 and "cd".
  if (from >= a.size()) return {};
  const size_t len = count ? static_cast<size_t>(*count) : std::string::npos;
  return plat::from_ansi(std::string_view(a).substr(from, len));
}

}  // namespace common
