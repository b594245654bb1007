#include "platform/profile.h"

#include <filesystem>

#include "platform/ansi.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/ini_lines.h"
#include "platform/path.h"

namespace plat {

size_t get_private_profile_string(std::string_view section, std::string_view key, std::string_view def,
                                  std::string& out, size_t buffer_size, std::string_view win_path) {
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

bool write_private_profile_string(std::string_view section, std::string_view key, std::string_view value,
                                  std::string_view win_path) {
  const std::filesystem::path host = host_path(win_path);
  if (host.empty()) return false;
  HostLock lock(host);
  std::string bytes = read_file(win_path).value_or("");
  IniLines ini(bytes, IniCoding::kAnsi);
  ini.set(to_ansi(section), to_ansi(key), to_ansi(value));
  return write_file(win_path, ini.bytes());
}

std::vector<std::string> get_private_profile_keys(std::string_view section, std::string_view win_path) {
  std::vector<std::string> out;
  if (auto bytes = read_file(win_path))
    for (auto& k : IniLines(*bytes, IniCoding::kAnsi).keys(to_ansi(section))) out.push_back(from_ansi(k));
  return out;
}

}  // namespace plat
