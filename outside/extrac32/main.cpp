// extrac32: the cabinet expander of the machine's system folder.
//
//   extrac32.exe <cabinet> <member>     writes that member into the current folder
//   extrac32.exe <cabinet> *.*          writes every member, with the folders it names
//
// The cabinet is taken relative to the current folder. A member name with * or ? is a
// pattern ("*.*" and "*" take everything); any other name must equal the member's name in
// the cabinet exactly. Cabinets are also found inside a file (a cabinet behind a stub).
// A file that holds no cabinet, or a cabinet without the member, writes nothing. Each
// member is written whole or not at all (into a temporary file that is renamed when the
// member decompressed without error). Member names that would leave the current folder
// (absolute paths, drive letters, "." and ".." parts, characters Windows does not allow in
// names, device names such as CON or NUL, names that are not valid UTF-8 where the cabinet
// says they are UTF-8) are refused.
// Names not marked UTF-8 are in the machine's ANSI code page. What was done goes to the
// machine's event log (kind "extrac32"). Exit code 0 when at least one member was written
// and none failed, else 1; 2 for a wrong command line.

#include <mspack.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi.h"
#include "platform/events.h"
#include "platform/machine.h"
#include "platform/path.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. An overlong
// encoding of "/" or "." must not become a separator or a dot on the way.
bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// The parts of a member name that stays inside the folder, or nothing.
std::optional<std::vector<std::string>> safe_parts(std::string_view name) {
  if (name.empty() || name.front() == '\\' || name.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  std::string cur;
  auto take = [&]() -> bool {
    if (cur.empty()) return false;
    // Windows drops trailing dots and blanks, so "..." or ". ." would end up as a parent.
    if (cur.find_first_not_of(". ") == std::string::npos) return false;
    // "CON", "nul.txt", "LPT1": a device, not a file.
    if (plat::is_dos_device_name(cur)) return false;
    parts.push_back(cur);
    cur.clear();
    return true;
  };
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '\\' || ch == '/') {
      if (!take()) return std::nullopt;
      continue;
    }
    if (c < 0x20 || std::string_view("<>:\"|?*").find(ch) != std::string_view::npos) return std::nullopt;
    cur += ch;
  }
  if (!take()) return std::nullopt;
  return parts;
}

bool is_pattern(std::string_view p) { return p.find_first_of("*?") != std::string_view::npos; }

bool member_matches(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;
  if (is_pattern(pattern)) return plat::wildcard_match(pattern, name);
  return pattern == name;
}

bool inside(const fs::path& folder, const fs::path& p) {
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  const fs::path full = fs::weakly_canonical(p, ec);
  if (ec) return false;
  auto b = base.begin();
  auto f = full.begin();
  for (; b != base.end(); ++b, ++f)
    if (f == full.end() || *b != *f) return false;
  return f != full.end();
}

struct Target {
  bool machine = false;    // the current folder is a folder of the machine
  std::string win_folder;  // its Windows path
  fs::path host_folder;    // and where it lies
};

// Where a member goes: in a machine, through the Windows path (existing folders are found
// without regard to case, as on Windows); otherwise below the process's own folder.
fs::path target_path(const Target& t, const std::vector<std::string>& parts) {
  if (t.machine) {
    std::string win = t.win_folder;
    for (const auto& p : parts) win = plat::win_join(win, p);
    return plat::host_path(win);
  }
  fs::path p = t.host_folder;
  for (const auto& part : parts) p /= part;
  return p;
}

int usage() {
  std::fputs("usage: extrac32 <cabinet> <member>|*.*\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  const std::string cab_arg = argv[1], pattern = argv[2];
  if (cab_arg.empty() || pattern.empty()) return usage();

  Target t;
  fs::path cab_path;
  if (!plat::machine_root().empty()) {
    t.machine = true;
    t.win_folder = plat::current_dir();
    t.host_folder = plat::host_path(t.win_folder);
    cab_path = plat::host_path(plat::win_full_path(cab_arg));
  } else {
    std::error_code ec;
    t.host_folder = fs::current_path(ec);
    std::string p = cab_arg;
    for (auto& c : p)
      if (c == '\\') c = '/';
    cab_path = p;
  }

  int written = 0, refused = 0, failed = 0, matched = 0;
  mscab_decompressor* d = mspack_create_cab_decompressor(nullptr);
  mscabd_cabinet* first = (d && !cab_path.empty() && !t.host_folder.empty()) ? d->search(d, cab_path.c_str()) : nullptr;
  for (mscabd_cabinet* cab = first; cab; cab = cab->next) {
    for (mscabd_file* f = cab->files; f; f = f->next) {
      const std::string raw = f->filename ? f->filename : "";
      std::string name;
      if (f->attribs & MSCAB_ATTRIB_UTF_NAME) {
        if (!valid_utf8(raw)) {
          ++refused;
          continue;
        }
        name = raw;
      } else {
        name = plat::from_ansi(raw);
      }
      if (!member_matches(pattern, name)) continue;
      ++matched;
      const auto parts = safe_parts(name);
      const fs::path dest = parts ? target_path(t, *parts) : fs::path();
      if (!parts || dest.empty() || !inside(t.host_folder, dest)) {
        ++refused;
        continue;
      }
      std::error_code ec;
      fs::create_directories(dest.parent_path(), ec);
      if (ec || !inside(t.host_folder, dest) || fs::is_directory(dest, ec)) {
        ++failed;
        continue;
      }
      std::string tmp = (dest.parent_path() / ".extrac32-XXXXXX").string();
      const int fd = ::mkstemp(tmp.data());
      if (fd < 0) {
        ++failed;
        continue;
      }
      ::close(fd);
      if (d->extract(d, f, tmp.c_str()) == MSPACK_ERR_OK) {
        fs::rename(tmp, dest, ec);
        if (!ec) {
          ++written;
          continue;
        }
      }
      fs::remove(tmp, ec);
      ++failed;
    }
  }
  if (first) d->close(d, first);
  if (d) mspack_destroy_cab_decompressor(d);

  plat::log_event("extrac32", {{"cabinet", cab_arg},
                               {"member", pattern},
                               {"folder", t.machine ? t.win_folder : t.host_folder.string()},
                               {"written", std::to_string(written)},
                               {"refused", std::to_string(refused)},
                               {"failed", std::to_string(failed)}});
  return written > 0 && failed == 0 ? 0 : 1;
}
