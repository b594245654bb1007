/*
 * Writes pieces of a file at given offsets through one open descriptor. With gathering on,
 * write_at collects adjoining pieces in held_ and flush passes them to write_now together;
 * truncate, close and a write elsewhere flush first, so the file sees the writes in call order.
 * Failures leave a host error number in error_, and a failed flush also sets failed_, which blocks
 * writing until close resets it. open begins with close, so one object can serve several files in
 * turn.
 */
#include "platform/file_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/running_image.h"

namespace plat {

namespace {

// A write beyond the process's file-size limit fails with EFBIG instead of ending the
// process, as a write to a full disk fails.
void file_size_signal_off() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGXFSZ, SIG_IGN); });
}

}  // namespace

FileWriter::~FileWriter() { close(); }

bool FileWriter::open(std::string_view win) {
  close();
  error_ = 0;
  file_size_signal_off();
  const std::filesystem::path host = host_path(win);
  std::error_code ec;
  if (host.empty() || !std::filesystem::is_directory(host.parent_path(), ec)) {
    error_ = ENOENT;
    return false;
  }
  if (const auto attrs = get_attributes(win); attrs && (*attrs & kAttrReadOnly)) {
    error_ = EACCES;
    return false;
  }
  if (host_running_image(host)) {
    error_ = ETXTBSY;  // a running program's file is not opened for writing
    return false;
  }
  fd_ = ::open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) error_ = errno;
  return fd_ >= 0;
}

bool FileWriter::write_at(int64_t offset, std::string_view bytes) {
  if (fd_ < 0 || offset < 0) {
    error_ = EBADF;
    return false;
  }
  if (failed_) return false;
  if (gather_ == 0) return write_now(offset, bytes);
  // Ten bytes held at offset 100 are continued by a piece at 110; a piece at another offset sends
  // them out first.
  if (!held_.empty() && offset != held_at_ + static_cast<int64_t>(held_.size()) && !flush()) return false;
  if (held_.empty()) held_at_ = offset;
  held_.append(bytes);
  return held_.size() < gather_ || flush();
}

void FileWriter::gather(size_t bytes) {
  flush();
  gather_ = bytes;
  held_.reserve(bytes);
}

bool FileWriter::flush() {
  if (failed_) return false;
  if (held_.empty()) return true;
  if (!write_now(held_at_, held_)) {
    failed_ = true;
    return false;
  }
  held_.clear();
  return true;
}

bool FileWriter::write_now(int64_t offset, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A pwrite that returns 0 sets no errno; it is treated as a full disk, as trying again could
      // loop forever.
      error_ = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool FileWriter::truncate(int64_t length) {
  if (fd_ < 0 || length < 0) {
    error_ = EBADF;
    return false;
  }
  if (!flush()) return false;
  if (::ftruncate(fd_, length) == 0) return true;
  error_ = errno;
  return false;
}

bool FileWriter::close() {
  if (fd_ < 0) return true;
  // The descriptor is closed even when this flush fails. gather_ is reset below, so gathering has
  // to be requested again after a close.
  const bool written = flush();
  held_.clear();
  gather_ = 0;
  failed_ = false;
  const int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0) error_ = errno;
  return written && rc == 0;
}

}  // namespace plat
