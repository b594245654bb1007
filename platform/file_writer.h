#pragma once
// A file of the machine held open for writing at positions, as "Open ... For Binary" holds
// it: created when missing, never truncated by the open, so a download writes piece after
// piece through one open file instead of opening it for every piece.

#include <cstdint>
#include <string_view>

namespace plat {

class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Opens (or creates) the file. Fails on a read-only file, a folder, and when the folder
  // does not exist.
  bool open(std::string_view win);
  bool is_open() const { return fd_ >= 0; }

  // Writes all the bytes at the offset. A disk that is full or a file-size limit fails the
  // write (the machine has no signal for it, as Windows has none).
  bool write_at(int64_t offset, std::string_view bytes);

  // Shortens or extends the file to a length.
  bool truncate(int64_t length);

  // Closes the file; false when the close reported that written data was lost.
  bool close();

  // The host error number of the last failure (ENOSPC, EFBIG, EACCES, ...), 0 for none.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace plat
