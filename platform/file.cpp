/*
 * Carries out Windows-style file calls on host files. The services turn a Windows path into a host
 * path with host_path and take an empty result as a failure; those that change content then check
 * the stored read-only bit and running images, which the host would not enforce by itself in the
 * same way. Attributes sit in one extended attribute, which a whole-file replacement loses, so
 * write_file and copy_file store them again afterwards. Calls that end in failed() or succeeded()
 * leave their code in a thread-local that last_file_error returns; the queries, set_attributes and
 * set_file_write_time leave it alone.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "platform/hostfile.h"
#include "platform/path.h"
#include "platform/running_image.h"
#include "platform/text.h"
#include "platform/winerror.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

// The attributes Linux has no bits for live in an extended attribute of the file, so they
// follow the file through renames and vanish with it.
constexpr const char* kAttrXattr = "user.ncu.attr";
// 0x27 in all. The directory bit is worked out from the file itself and kAttrNormal stands for "no
// other bit", so neither is stored.
constexpr uint32_t kStoredMask = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// Reads 0, no attributes, when the extended attribute is missing, cannot be read or does not parse
// as hex.
uint32_t stored_attrs(const fs::path& host) {
  char buf[16] = {};
  // A value longer than 15 bytes makes getxattr fail, which also reads as 0.
  const ssize_t n = ::getxattr(host.c_str(), kAttrXattr, buf, sizeof buf - 1);
  if (n <= 0) return 0;
  return static_cast<uint32_t>(parse_int(std::string_view(buf, static_cast<size_t>(n)), IntForm::kHex).value_or(0)) &
         kStoredMask;
}

bool store_attrs(const fs::path& host, uint32_t attrs) {
  attrs &= kStoredMask;
  // No bits means no extended attribute, which stored_attrs reads back as 0. The result of the
  // removal is not looked at, since there may be none to remove.
  if (attrs == 0) {
    ::removexattr(host.c_str(), kAttrXattr);
    return true;
  }
  char buf[16];
  // 0x21 (read-only and archive) is stored as the two characters "21", without a terminator, and
  // parsed back as hex.
  const int n = std::snprintf(buf, sizeof buf, "%x", attrs);
  return ::setxattr(host.c_str(), kAttrXattr, buf, static_cast<size_t>(n), 0) == 0;
}

// With the error_code form a missing file answers false instead of throwing.
bool is_file(const fs::path& host) {
  std::error_code ec;
  return !host.empty() && fs::is_regular_file(host, ec);
}

bool read_only(const fs::path& host) { return (stored_attrs(host) & kAttrReadOnly) != 0; }

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

thread_local long last_error = ERROR_SUCCESS;

// Returns false, and succeeded() true, so that a service can set the code and its result in one
// return statement.
bool failed(long code) {
  last_error = code;
  return false;
}

bool succeeded() {
  last_error = ERROR_SUCCESS;
  return true;
}

// What a recursive delete of Windows achieves in a folder that holds running files: every
// other file goes, the running ones and the folders above them stay.
void remove_all_but_running(const fs::path& dir) {
  std::error_code ec;
  // The names are collected before anything is removed, because a directory scan need not cope
  // with entries that vanish under it.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  for (const auto& p : entries) {
    std::error_code ec2;
    // symlink_status does not follow links: a link to a folder is removed as a link, and the
    // folder it points to is not entered.
    if (fs::is_directory(fs::symlink_status(p, ec2))) {
      remove_all_but_running(p);
    } else if (!host_running_image(p)) {
      // An error here stays in ec2 and is dropped, so one file that cannot be removed does not
      // stop the others.
      fs::remove(p, ec2);
    }
  }
  fs::remove(dir, ec);  // fails while something stayed
}

}  // namespace

std::vector<FindEntry> find_files(std::string_view win_pattern) {
  std::vector<FindEntry> out;
  const std::string full = win_full_path(win_pattern);
  if (full.empty()) return out;
  std::string pattern = win_file_name(full);
  // On Windows "*.*" also covers names without a dot, such as "README", so it is cut to "*".
  if (pattern == "*.*") pattern.resize(1);  // "*"
  const fs::path dir = host_path(win_parent(full));
  std::error_code ec;
  // A plain name gives one entry or none, folder or file; the name returned is that of the host
  // path, not the caller's spelling.
  if (!has_wildcard(pattern)) {
    const fs::path host = host_path(full);
    if (fs::exists(host, ec)) out.push_back({host.filename().string(), fs::is_directory(host, ec)});
    return out;
  }
  // A folder that is missing or unreadable sets ec in the constructor, so the loop does not run
  // and the result is empty.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".") && name.ends_with(".tmp")) continue;  // our own replace files
    if (wildcard_match(pattern, name)) out.push_back({name, it->is_directory(ec)});
  }
  // The host lists a directory in no particular order; sorting by lower-cased name gives callers a
  // fixed one.
  std::sort(out.begin(), out.end(),
            [](const FindEntry& a, const FindEntry& b) { return ascii_lower(a.name) < ascii_lower(b.name); });
  return out;
}

bool file_exists(std::string_view win) {
  const std::string full = win_full_path(win);
  if (full.empty()) return false;
  // A plain name needs one look at the host; a pattern goes through find_files, where matching
  // folders are passed over.
  if (!has_wildcard(win_file_name(full))) return is_file(host_path(full));
  for (const auto& e : find_files(full))
    if (!e.is_dir) return true;
  return false;
}

bool dir_exists(std::string_view win) {
  const fs::path host = host_path(win);
  std::error_code ec;
  return !host.empty() && fs::is_directory(host, ec);
}

std::optional<uint32_t> get_attributes(std::string_view win) {
  const fs::path host = host_path(win);
  std::error_code ec;
  if (host.empty() || !fs::exists(host, ec)) return std::nullopt;
  uint32_t a = stored_attrs(host);
  if (fs::is_directory(host, ec)) a |= kAttrDirectory;
  // kAttrNormal appears only alone: a plain file gives 0x80, a read-only folder 0x01 | 0x10 =
  // 0x11.
  return a == 0 ? kAttrNormal : a;
}

bool set_attributes(std::string_view win, uint32_t attrs) {
  const fs::path host = host_path(win);
  std::error_code ec;
  if (host.empty() || !fs::exists(host, ec)) return false;
  // Bits outside kStoredMask are dropped there, so passing kAttrNormal clears everything: 0x80 &
  // 0x27 = 0.
  return store_attrs(host, attrs);
}

std::optional<int64_t> file_length(std::string_view win) {
  const fs::path host = host_path(win);
  if (!is_file(host)) return std::nullopt;
  std::error_code ec;
  const auto n = fs::file_size(host, ec);
  if (ec) return std::nullopt;
  return static_cast<int64_t>(n);
}

std::optional<LocalTime> file_write_time(std::string_view win) {
  const fs::path host = host_path(win);
  struct stat st {};
  if (host.empty() || ::stat(host.c_str(), &st) != 0) return std::nullopt;
  struct tm tm {};
  const time_t t = st.st_mtim.tv_sec;
  ::localtime_r(&t, &tm);
  // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  // set_file_write_time does the reverse.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool set_file_write_time(std::string_view win, const LocalTime& t) {
  const fs::path host = host_path(win);
  if (host.empty()) return false;
  struct tm tm {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // Lets mktime work out whether summer time applies on that date; 0 would shift summer times by
  // the difference.
  tm.tm_isdst = -1;
  const time_t secs = ::mktime(&tm);
  // Access time and write time are both set, to whole seconds.
  struct timespec times[2] = {{secs, 0}, {secs, 0}};
  return ::utimensat(AT_FDCWD, host.c_str(), times, 0) == 0;
}

std::optional<std::string> read_file(std::string_view win) {
  const fs::path host = host_path(win);
  if (!is_file(host)) return std::nullopt;
  return host_read(host);
}

bool write_file(std::string_view win, std::string_view bytes) {
  const fs::path host = host_path(win);
  std::error_code ec;
  if (host.empty() || !fs::is_directory(host.parent_path(), ec)) return failed(ERROR_PATH_NOT_FOUND);
  if (fs::is_directory(host, ec)) return failed(ERROR_ACCESS_DENIED);
  // Must be read before host_replace: the new file that is renamed into place has no extended
  // attribute, so hidden and system would be lost.
  const uint32_t attrs = is_file(host) ? stored_attrs(host) : 0;
  if (attrs & kAttrReadOnly) return failed(ERROR_ACCESS_DENIED);
  if (host_running_image(host)) return failed(ERROR_SHARING_VIOLATION);
  if (!host_replace(host, bytes)) return failed(ERROR_ACCESS_DENIED);
  // A changed file gets the archive bit, so a hidden one goes from 0x02 to 0x22. The content is
  // already in place, so this result does not decide the outcome.
  store_attrs(host, attrs | kAttrArchive);
  return succeeded();
}

bool write_at(std::string_view win, int64_t offset, std::string_view bytes) {
  const fs::path host = host_path(win);
  std::error_code ec;
  if (host.empty() || offset < 0 || !fs::is_directory(host.parent_path(), ec)) return failed(ERROR_PATH_NOT_FOUND);
  if (is_file(host) && read_only(host)) return failed(ERROR_ACCESS_DENIED);
  if (host_running_image(host)) return failed(ERROR_SHARING_VIOLATION);
  // Without O_TRUNC the bytes outside the written range stay. The file is changed in place, so
  // unlike with write_file a reader can see a partly written state.
  const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return failed(ERROR_ACCESS_DENIED);
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    // pwrite may take less than it is given, so buffer and offset advance together: if 60 of 100
    // bytes at offset 1000 go out, the next call writes 40 at 1060.
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // close stands first so that the descriptor is released after a failed write too; an error it
  // reports also counts as a failed write.
  return ::close(fd) == 0 && ok ? succeeded() : failed(ERROR_CANTWRITE);
}

bool truncate_file(std::string_view win, int64_t length) {
  const fs::path host = host_path(win);
  if (!is_file(host) || length < 0) return failed(ERROR_FILE_NOT_FOUND);
  if (read_only(host)) return failed(ERROR_ACCESS_DENIED);
  if (host_running_image(host)) return failed(ERROR_SHARING_VIOLATION);
  return ::truncate(host.c_str(), length) == 0 ? succeeded() : failed(ERROR_CANTWRITE);
}

bool delete_file(std::string_view win) {
  const fs::path host = host_path(win);
  if (!is_file(host)) return failed(ERROR_FILE_NOT_FOUND);
  // Removing a name on the host depends on the folder's permissions, so the stored read-only bit
  // has an effect only through this check.
  if (read_only(host) || host_running_image(host)) return failed(ERROR_ACCESS_DENIED);
  std::error_code ec;
  return fs::remove(host, ec) ? succeeded() : failed(ERROR_ACCESS_DENIED);
}

bool rename_file(std::string_view from, std::string_view to) {
  const fs::path src = host_path(from);
  const fs::path dst = host_path(to);
  std::error_code ec;
  if (src.empty() || dst.empty() || !fs::exists(src, ec)) return failed(ERROR_FILE_NOT_FOUND);
  // rename on the host would silently replace an existing file, so a target that exists is refused
  // beforehand.
  if (fs::exists(dst, ec) || !fs::is_directory(dst.parent_path(), ec)) return failed(ERROR_ACCESS_DENIED);
  // A running file itself may move; the folder that holds one may not.
  if (fs::is_directory(src, ec) && host_tree_holds_running_image(src)) return failed(ERROR_ACCESS_DENIED);
  fs::rename(src, dst, ec);
  return !ec ? succeeded() : failed(ERROR_ACCESS_DENIED);
}

bool replace_file(std::string_view from, std::string_view to) {
  const fs::path src = host_path(from);
  const fs::path dst = host_path(to);
  std::error_code ec;
  if (!is_file(src) || dst.empty()) return failed(ERROR_FILE_NOT_FOUND);
  if (fs::is_directory(dst, ec) || !fs::is_directory(dst.parent_path(), ec)) return failed(ERROR_ACCESS_DENIED);
  // The rename below pays no heed to the extended attribute of the target, so its read-only bit
  // has to be checked here.
  if (is_file(dst) && read_only(dst)) return failed(ERROR_ACCESS_DENIED);
  if (host_running_image(dst)) return failed(ERROR_ACCESS_DENIED);
  fs::rename(src, dst, ec);
  return !ec ? succeeded() : failed(ERROR_ACCESS_DENIED);
}

bool copy_file(std::string_view from, std::string_view to, bool fail_if_exists) {
  const fs::path src = host_path(from);
  const fs::path dst = host_path(to);
  if (!is_file(src) || dst.empty()) return failed(ERROR_FILE_NOT_FOUND);
  if (is_file(dst) && (fail_if_exists || read_only(dst))) return failed(ERROR_ACCESS_DENIED);
  if (host_running_image(dst)) return failed(ERROR_SHARING_VIOLATION);
  // The whole source is held in memory, then put in place by host_replace, so a failed read leaves
  // the target as it was.
  auto bytes = host_read(src);
  if (!bytes || !host_replace(dst, *bytes)) return failed(ERROR_ACCESS_DENIED);
  // The target takes the source's attributes, not its own former ones. A copy of a read-only file
  // is read-only, so a second copy onto it fails.
  store_attrs(dst, stored_attrs(src) | kAttrArchive);
  return succeeded();
}

bool make_dir(std::string_view win) {
  const fs::path host = host_path(win);
  std::error_code ec;
  if (host.empty() || !fs::is_directory(host.parent_path(), ec)) return failed(ERROR_PATH_NOT_FOUND);
  // create_directory returns false without an error when the folder is already there, so that case
  // fails with ERROR_ACCESS_DENIED.
  return fs::create_directory(host, ec) ? succeeded() : failed(ERROR_ACCESS_DENIED);
}

bool remove_dir(std::string_view win) {
  const fs::path host = host_path(win);
  std::error_code ec;
  if (host.empty() || !fs::is_directory(host, ec)) return failed(ERROR_FILE_NOT_FOUND);
  // is_empty also answers false on an error, so a folder that cannot be read ends here too.
  if (!fs::is_empty(host, ec)) return failed(ERROR_ACCESS_DENIED);
  return fs::remove(host, ec) ? succeeded() : failed(ERROR_ACCESS_DENIED);
}

bool make_dirs(std::string_view win) {
  const fs::path host = host_path(win);
  std::error_code ec;
  if (host.empty()) return failed(ERROR_FILE_NOT_FOUND);
  fs::create_directories(host, ec);
  // create_directories returns false when there was nothing to create, so the folder's presence
  // decides: an existing one is a success.
  return fs::is_directory(host, ec) ? succeeded() : failed(ERROR_ACCESS_DENIED);
}

bool remove_tree(std::string_view win) {
  const fs::path host = host_path(win);
  std::error_code ec;
  if (host.empty() || !fs::is_directory(host, ec)) return failed(ERROR_FILE_NOT_FOUND);
  // remove_all would take running files along, so it is used only for a tree that holds none.
  if (!host_tree_holds_running_image(host)) {
    fs::remove_all(host, ec);
    return !ec ? succeeded() : failed(ERROR_ACCESS_DENIED);
  }
  remove_all_but_running(host);
  // Reported as a failure although the other files were deleted, because the running files and
  // their folders remain.
  return failed(ERROR_ACCESS_DENIED);
}

long last_file_error() { return last_error; }

}  // namespace plat
