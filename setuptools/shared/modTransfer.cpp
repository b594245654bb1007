#include "setuptools/shared/modTransfer.h"

#include "common/mod_Filedown.h"
#include "common/transfer_bounds.h"
#include "forms/loop.h"
#include "platform/file.h"
#include "platform/text.h"

namespace setuptools {

namespace {

constexpr std::string_view kHttpRangeNotSatisfiable = "416";

void wait_headers(plat::InetTransfer& Inet1) {
  while (Inet1.still_executing()) common::Request_Poll(Inet1, 1);
}

// The first byte a 206 answer carries ("bytes 4999-9999/10000"); nullopt when
// unreadable.
std::optional<int64_t> range_start(std::string_view content_range) {
  const size_t blank = content_range.find(' ');
  const size_t dash = content_range.find('-');
  if (blank == std::string_view::npos || dash == std::string_view::npos || dash < blank) return std::nullopt;
  return plat::parse_int(content_range.substr(blank + 1, dash - blank - 1));
}

Fetch_Result cut(plat::InetTransfer& Inet1, std::string* error, std::string text) {
  Inet1.cancel();
  forms::Do_Events();
  if (error) *error = std::move(text);
  return Fetch_Result::Cut;
}

}  // namespace

Fetch_Result Download(plat::InetTransfer& Inet1, std::string_view url, std::string_view dest, bool resume,
                      Trans_Counters& counters, std::optional<int64_t> expected_size, std::string* error,
                      const std::function<void()>& on_piece) {
  // The first, plain request only announces the file; its body is not read.
  Inet1.set_url(url);
  Inet1.execute_get();
  wait_headers(Inet1);
  Inet1.cancel();

  int64_t held = 0;
  if (resume && plat::file_exists(dest)) held = plat::file_length(dest).value_or(0);
  counters.received_all += held;
  counters.received_file += held;

  Inet1.set_url(url);
  Inet1.execute_get(held >= 1 ? "Range:bytes=" + std::to_string(held - 1) + "-" : "");
  wait_headers(Inet1);
  // An answer whose connection dropped soon after its head still brought the bytes before
  // the drop: they are written below for the resume, and the end reports the cut.
  const std::string status = common::http_status_of(Inet1.get_header());
  if (status.empty()) return cut(Inet1, error, Inet1.response_info());
  const auto length = plat::parse_int(Inet1.get_header("Content-Length"));
  int64_t offset = 0;
  if (status == common::kHttpPartialContent && held >= 1) {
    // The answer must start where we asked, on the last byte held.
    const auto start = range_start(Inet1.get_header("Content-Range"));
    if (!start || *start != held - 1) {
      Inet1.cancel();
      return Fetch_Result::Refused;
    }
    offset = held - 1;
  } else if (status != common::kHttpOk && status != common::kHttpPartialContent) {
    Inet1.cancel();
    if (status == kHttpRangeNotSatisfiable) plat::delete_file(dest);  // the partial file is no use
    return Fetch_Result::Refused;
  }
  if (!length || *length <= 0 || *length > common::kTransferMaxBytes) {
    Inet1.cancel();
    return Fetch_Result::Refused;
  }
  if (offset == 0) {
    // A whole answer replaces what was held.
    counters.received_all -= held;
    counters.received_file -= held;
    if (!plat::write_file(dest, "")) return cut(Inet1, error, "cannot write " + std::string(dest));
  }

  int64_t received = 0;
  common::Transfer_Watch watch;  // a stalled body ends the fetch as cut
  std::string piece;
  for (;;) {
    watch.piece_get(Inet1, kTransferPieceBytes, piece);
    if (piece.empty()) break;
    if (!plat::write_at(dest, offset + received, piece)) return cut(Inet1, error, "cannot write " + std::string(dest));
    received += static_cast<int64_t>(piece.size());
    // The overlapping byte of a resumed answer was counted with the partial
    // file.
    const int64_t fresh = offset > 0 && received == static_cast<int64_t>(piece.size())
                              ? static_cast<int64_t>(piece.size()) - 1
                              : static_cast<int64_t>(piece.size());
    counters.received_all += fresh;
    counters.received_file += fresh;
    if (on_piece) on_piece();
    forms::Do_Events();
    forms::Sleep(kTransferPiecePauseMs);
  }
  const int code = Inet1.response_code();
  Inet1.cancel();
  forms::Do_Events();
  if (code != plat::kInetOk || received != *length) return cut(Inet1, error, "transfer cut");
  const int64_t final_length = plat::file_length(dest).value_or(-1);
  if (final_length != offset + *length) return cut(Inet1, error, "transfer cut");
  if (expected_size && final_length != *expected_size) return Fetch_Result::Refused;
  return Fetch_Result::Complete;
}

}  // namespace setuptools
