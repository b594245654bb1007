#pragma once
// Files of the machine by their Windows paths, with the Windows rules the programs rely on:
// attributes (read-only, hidden, system), FindFirstFile-style existence tests with
// wildcards, lengths and times, and atomic replacement of whole files.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum FileAttr : uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,
};

// A local date and time as the machine shows it.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  auto operator<=>(const LocalTime&) const = default;
};

// FindFirstFile semantics: true when a file (not a folder) matches; the last part may hold
// * and ?. Read-only, hidden and system files count.
bool file_exists(std::string_view win);
bool dir_exists(std::string_view win);

// Names (last parts) of the files and folders matching a pattern, in a stable order;
// "*.*" matches every name, as on Windows.
struct FindEntry {
  std::string name;
  bool is_dir = false;
};
std::vector<FindEntry> find_files(std::string_view win_pattern);

// GetFileAttributes / SetFileAttributes. A file with no attribute of its own reads
// kAttrNormal (or kAttrArchive once written); a folder carries kAttrDirectory.
std::optional<uint32_t> get_attributes(std::string_view win);
bool set_attributes(std::string_view win, uint32_t attrs);

std::optional<int64_t> file_length(std::string_view win);
std::optional<LocalTime> file_write_time(std::string_view win);
bool set_file_write_time(std::string_view win, const LocalTime& t);

// Whole-file read; nullopt when missing or a folder.
std::optional<std::string> read_file(std::string_view win);

// Replaces (or creates) a whole file atomically. Fails on a read-only file and when the
// folder does not exist.
bool write_file(std::string_view win, std::string_view bytes);

// Binary open without truncation and a write at an offset (a download that resumes);
// creates the file when missing. Fails on a read-only file.
bool write_at(std::string_view win, int64_t offset, std::string_view bytes);

// Shortens or extends a file to a length (zero-filled).
bool truncate_file(std::string_view win, int64_t length);

// Kill: fails on a read-only file, a folder or a missing file.
bool delete_file(std::string_view win);

// Name / MoveFile: fails when the target exists.
bool rename_file(std::string_view from, std::string_view to);

// MoveFileEx with replacement: the file takes the new name in one step, replacing a file
// of that name (not a folder, not a read-only file); a reader finds the old file or the
// new one, never none. Its attributes go with it.
bool replace_file(std::string_view from, std::string_view to);

// CopyFile; with fail_if_exists false the target is replaced.
bool copy_file(std::string_view from, std::string_view to, bool fail_if_exists = false);

// MkDir of one level (the parent must exist) and RmDir of an empty folder.
bool make_dir(std::string_view win);
bool remove_dir(std::string_view win);

// Creates a folder and every missing parent.
bool make_dirs(std::string_view win);

// Deletes a folder with everything in it.
bool remove_tree(std::string_view win);

// A running program's file and a library a live process loaded (platform/running_image.h)
// cannot be deleted, replaced or opened for writing: delete_file, replace_file and
// remove_tree fail with ERROR_ACCESS_DENIED, write_file, write_at, truncate_file, copy_file
// onto it and FileWriter::open with ERROR_SHARING_VIOLATION. rename_file moves it (a folder
// that holds one stays where it is). remove_tree deletes everything else and keeps the
// running files and their folders.
//
// GetLastError of these services: the Windows error code of this thread's last failing call
// of them, 0 after one that succeeded.
long last_file_error();

}  // namespace plat
