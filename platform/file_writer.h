#pragma once
// A file of the machine held open for writing at positions, as "Open ... For Binary" holds
// it: created when missing, never truncated by the open, so a download writes piece after
// piece through one open file instead of opening it for every piece.

#include <cstddef>
#include <cstdint>
#include <string>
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

  // From now on, writes that follow one another are gathered in memory up to this many
  // bytes and go to the file together, in one write: for a caller that writes small pieces
  // one after another. A write elsewhere, flush, truncate and close write what is gathered
  // first. 0 writes every piece at once again.
  void gather(size_t bytes);

  // Writes what is gathered. False when that failed; every later write and the close then
  // fail too, with the same error.
  bool flush();

  // Shortens or extends the file to a length.
  bool truncate(int64_t length);

  // Writes what is gathered and closes the file; false when either reported that written
  // data was lost.
  bool close();

  // The host error number of the last failure (ENOSPC, EFBIG, EACCES, ...), 0 for none.
  int error() const { return error_; }

 private:
  bool write_now(int64_t offset, std::string_view bytes);

  int fd_ = -1;
  int error_ = 0;
  size_t gather_ = 0;    // the most that is gathered before it is written
  std::string held_;     // gathered bytes, not yet written
  int64_t held_at_ = 0;  // where they go
  bool failed_ = false;  // a gathered write failed: later writes fail with its error
};

}  // namespace plat
