#include "platform/profile.h"

#include <filesystem>

#include "platform/ansi.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/ini_lines.h"
#include "platform/path.h"

namespace plat {

namespace {

// The profile functions take C strings: every text ends at its first NUL.
std::string_view c_text(std::string_view s) { return s.substr(0, s.find('\0')); }

}  // namespace

size_t get_private_profile_string(std::string_view section_in, std::string_view key_in, std::string_view def_in,
                                  std::string& out, size_t buffer_size, std::string_view win_path) {
  const std::string_view section = c_text(section_in), key = c_text(key_in), def = c_text(def_in);
  out.clear();
  if (buffer_size == 0) return 0;
  std::string value = to_ansi(def);
  if (auto bytes = read_file(win_path)) {
    if (auto v = IniLines(*bytes, IniCoding::kAnsi).get(to_ansi(section), to_ansi(key))) {
      value = *v;
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    }
  }
  const std::string_view copied = ansi_prefix(value, buffer_size - 1);
  out = from_ansi(copied);
  return copied.size();
}

bool write_private_profile_string(std::string_view section_in, std::string_view key_in, std::string_view value_in,
                                  std::string_view win_path) {
  const std::string_view section = c_text(section_in), key = c_text(key_in), value = c_text(value_in);
  // An entry the reader would not read back as written (a line break that starts lines of the
  // caller's choosing, a key that reads as a section or a comment) is refused.
  if (!ini_entry_reads_back(section, key, value)) return false;
  const std::filesystem::path host = host_path(win_path);
  if (host.empty()) return false;
  HostLock lock(host);
  std::string bytes = read_file(win_path).value_or("");
  IniLines ini(bytes, IniCoding::kAnsi);
  if (!ini.set(to_ansi(section), to_ansi(key), to_ansi(value))) return false;
  return write_file(win_path, ini.bytes());
}

std::vector<std::string> get_private_profile_keys(std::string_view section, std::string_view win_path) {
  std::vector<std::string> out;
  if (auto bytes = read_file(win_path))
    for (auto& k : IniLines(*bytes, IniCoding::kAnsi).keys(to_ansi(section))) out.push_back(from_ansi(k));
  return out;
}

}  // namespace plat
