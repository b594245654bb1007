#include "platform/path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "platform/machine.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace plat {

namespace {

struct CurrentDirs {
  std::mutex mu;
  bool loaded = false;
  char drive = 'C';
  std::map<char, std::string> per_drive;  // drive letter -> full path of its current folder
};

CurrentDirs& cwd_state() {
  static CurrentDirs s;
  return s;
}

void load_cwd(CurrentDirs& s) {
  if (s.loaded) return;
  s.loaded = true;
  const char* env = std::getenv("NCU_CWD");
  std::string start = env && *env ? env : "C:\\";
  if (start.size() >= 3 && start[1] == ':' && start[2] == '\\') {
    s.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(start[0])));
    s.per_drive[s.drive] = start;
  }
}

// Windows drops the dots and blanks that end a name ("a.txt." is "a.txt"); a part that is
// nothing else is no name at all. A pattern keeps its dots ("*." means "no extension").
std::string without_trailing_dots(std::string p) {
  if (p.find_first_of("*?") != std::string::npos) return p;
  while (!p.empty() && (p.back() == '.' || p.back() == ' ')) p.pop_back();
  return p;
}

std::vector<std::string> parts_of(std::string_view rest) {
  std::vector<std::string> out;
  for (auto& p : split(rest, '\\')) {
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    std::string name = without_trailing_dots(std::move(p));
    if (!name.empty()) out.push_back(std::move(name));
  }
  return out;
}

// The names in one host folder, kept for lookups of names that are not there as spelt, so
// that a folder is not read again for every such name. A listing serves while the folder's
// status change time (set by the system on every entry added, removed or renamed, and on
// any change of the folder itself; no program can set it back) stays the same. It is kept
// only when that change lay at least kSettled before the listing began: file times advance
// in coarse ticks, so two changes close together may show one time, but a change after the
// listing always shows a later time than one that old.
struct Folder_Listing {
  struct timespec changed {};
  dev_t dev = 0;
  ino_t ino = 0;
  std::vector<std::string> names;
};

constexpr long long kSettledNs = 100000000LL;  // 100 ms, many clock ticks

struct Folder_Listings {
  std::mutex mu;
  std::map<std::string, Folder_Listing> by_folder;
};

Folder_Listings& listings() {
  static Folder_Listings l;
  return l;
}

long long ns_of(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

bool same_listing(const Folder_Listing& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && ns_of(l.changed) == ns_of(st.st_ctim);
}

// Folders of system32 that a 32-bit program sees as they are on a 64-bit Windows.
bool redirect_exempt(const std::vector<std::string>& parts, size_t below) {
  if (below >= parts.size()) return false;
  const std::string& p = parts[below];
  if (iequals(p, "catroot") || iequals(p, "catroot2") || iequals(p, "LogFiles") || iequals(p, "spool")) return true;
  return iequals(p, "drivers") && below + 1 < parts.size() && iequals(parts[below + 1], "etc");
}

// Our programs are 32-bit programs: on a 64-bit machine their file access to the system
// folder goes to SysWOW64, and "Sysnative" names the real system folder.
void redirect_system_folder(char drive, std::vector<std::string>& parts) {
  if (!is_64bit_windows()) return;
  const std::string windir = win_full_path(windows_dir());
  if (windir.empty() || drive_letter(windir) != drive) return;
  const auto wparts = parts_of(std::string_view(windir).substr(3));
  if (parts.size() <= wparts.size()) return;
  for (size_t i = 0; i < wparts.size(); ++i)
    if (!iequals(parts[i], wparts[i])) return;
  std::string& sys = parts[wparts.size()];
  if (iequals(sys, "system32") && !redirect_exempt(parts, wparts.size() + 1))
    sys = "SysWOW64";
  else if (iequals(sys, "Sysnative"))
    sys = "system32";
}

// Case-insensitive lookup of one name in a host folder: the existing entry's name, or the
// name as given.
std::string resolve_part(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (fs::exists(dir / name, ec)) return name;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return name;
  auto find_in = [&](const std::vector<std::string>& names) {
    for (const auto& n : names)
      if (iequals(n, name)) return n;
    return name;
  };
  auto& l = listings();
  {
    std::lock_guard lock(l.mu);
    const auto it = l.by_folder.find(dir.native());
    if (it != l.by_folder.end() && same_listing(it->second, st)) return find_in(it->second.names);
  }
  struct timespec began {};
  ::clock_gettime(CLOCK_REALTIME, &began);
  Folder_Listing listing;
  listing.changed = st.st_ctim;
  listing.dev = st.st_dev;
  listing.ino = st.st_ino;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    listing.names.push_back(it->path().filename().string());
  std::string found = find_in(listing.names);
  if (!ec && ns_of(began) - ns_of(st.st_ctim) >= kSettledNs) {
    std::lock_guard lock(l.mu);
    l.by_folder[dir.native()] = std::move(listing);
  }
  return found;
}

}  // namespace

char drive_letter(std::string_view win) {
  if (win.size() >= 2 && win[1] == ':' && std::isalpha(static_cast<unsigned char>(win[0])))
    return static_cast<char>(std::toupper(static_cast<unsigned char>(win[0])));
  return 0;
}

std::string current_dir() {
  auto& s = cwd_state();
  std::lock_guard lock(s.mu);
  load_cwd(s);
  auto it = s.per_drive.find(s.drive);
  return it != s.per_drive.end() ? it->second : std::string(1, s.drive) + ":\\";
}

std::string win_full_path(std::string_view win) {
  std::string p(win);
  for (auto& c : p)
    if (c == '/') c = '\\';
  if (p.empty() || p.starts_with("\\\\")) return {};
  std::string base;
  std::string rest;
  if (const char d = drive_letter(p)) {
    if (p.size() >= 3 && p[2] == '\\') {
      base = std::string(1, d) + ":";
      rest = p.substr(3);
    } else {
      // "D:name" is relative to drive D's current folder.
      std::string cur = current_dir();
      base = std::string(1, d) + ":";
      rest = (drive_letter(cur) == d ? cur.substr(3) + "\\" : std::string()) + p.substr(2);
    }
  } else if (p.front() == '\\') {
    base = current_dir().substr(0, 2);
    rest = p.substr(1);
  } else {
    const std::string cur = current_dir();
    base = cur.substr(0, 2);
    rest = cur.substr(3) + "\\" + p;
  }
  std::string out = base + "\\";
  const auto parts = parts_of(rest);
  for (const auto& part : parts)
    if (is_dos_device_name(part)) return {};
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  // Keep a trailing backslash the caller wrote: it means "a folder" to some callers.
  if (out.size() > 3 && !p.empty() && p.back() == '\\') out += '\\';
  return out;
}

fs::path drive_root(char letter) {
  return machine_root() / "drives" /
         std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
}

fs::path host_path(std::string_view win) {
  if (machine_root().empty()) return {};
  const std::string full = win_full_path(win);
  if (full.empty()) return {};
  fs::path host = drive_root(full[0]);
  auto parts = parts_of(std::string_view(full).substr(3));
  redirect_system_folder(full[0], parts);
  for (const auto& part : parts) host /= resolve_part(host, part);
  return host;
}

bool is_dos_device_name(std::string_view part) {
  // The name before the first dot, without the blanks that end it: "nul.txt" and "CON " are
  // the devices too.
  std::string base(part.substr(0, part.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (iequals(base, "CON") || iequals(base, "NUL") || iequals(base, "AUX") || iequals(base, "PRN")) return true;
  return base.size() == 4 && (istarts_with(base, "COM") || istarts_with(base, "LPT")) && base[3] >= '1' &&
         base[3] <= '9';
}

std::string win_path_of(const fs::path& host) {
  const fs::path drives = (machine_root() / "drives").lexically_normal();
  const fs::path rel = host.lexically_normal().lexically_relative(drives);
  if (rel.empty() || rel.native().starts_with("..")) return {};
  auto it = rel.begin();
  const std::string letter = it->string();
  if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0]))) return {};
  std::string out = ascii_upper(letter) + ":\\";
  bool first = true;
  for (++it; it != rel.end(); ++it) {
    if (it->empty() || *it == ".") continue;
    if (!first) out += '\\';
    out += it->string();
    first = false;
  }
  return out;
}

bool set_current_dir(std::string_view win) {
  std::string full = win_full_path(win);
  if (full.empty()) return false;
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  const fs::path host = host_path(full);
  std::error_code ec;
  if (!fs::is_directory(host, ec)) return false;
  // Keep the case of what exists.
  std::string shown = win_path_of(host);
  if (shown.empty()) return false;
  auto& s = cwd_state();
  std::lock_guard lock(s.mu);
  load_cwd(s);
  // ChDir changes the folder of the drive it names and does not change the current drive.
  s.per_drive[shown[0]] = shown;
  if (shown[0] == s.drive) {
    ::setenv("NCU_CWD", shown.c_str(), 1);
    [[maybe_unused]] int rc = ::chdir(host.c_str());
  }
  return true;
}

bool set_current_drive(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  std::error_code ec;
  if (!fs::is_directory(drive_root(letter), ec)) return false;
  auto& s = cwd_state();
  std::lock_guard lock(s.mu);
  load_cwd(s);
  s.drive = letter;
  auto it = s.per_drive.find(letter);
  const std::string cur = it != s.per_drive.end() ? it->second : std::string(1, letter) + ":\\";
  s.per_drive[letter] = cur;
  ::setenv("NCU_CWD", cur.c_str(), 1);
  return true;
}

std::string win_parent(std::string_view win) {
  auto pos = win.find_last_of('\\');
  if (pos == std::string_view::npos) return {};
  if (pos == 2 && win.size() > 1 && win[1] == ':') return std::string(win.substr(0, 3));
  return std::string(win.substr(0, pos));
}

std::string win_file_name(std::string_view win) {
  auto pos = win.find_last_of('\\');
  return std::string(pos == std::string_view::npos ? win : win.substr(pos + 1));
}

std::string win_join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '\\') out += '\\';
  while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  out += name;
  return out;
}

}  // namespace plat
