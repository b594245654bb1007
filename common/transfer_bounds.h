#pragma once
// The bounds every transfer of the system keeps. A server that answers with a body without
// end, or one far larger than any file it serves, ends the transfer at a limit instead of
// filling the disk or the memory; a server that sends slower than a floor rate for a whole
// window of waiting ends the attempt instead of holding the program for good. Both end the
// request as failed, so a transfer loop sees them as any broken-off body: an empty piece and
// an error code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net.h"

namespace common {

// The most of one body a file transfer takes: far above any install or program file (the
// largest are some hundred megabytes).
inline constexpr int64_t kTransferMaxBytes = int64_t{4} << 30;
// The most of a data file fetched whole into memory (a catalogue cabinet, a list): far
// above any real one (some hundred kilobytes).
inline constexpr int64_t kDataFileMaxBytes = plat::kInetHeldBodyMaxBytes;

// A body that arrives slower than kStallBytesPerSecond over kStallSeconds of waiting for it
// has stalled: the attempt fails (a line a person would call working is hundreds of times
// faster).
inline constexpr int64_t kStallBytesPerSecond = 256;
inline constexpr int64_t kStallSeconds = 60;
// How long one wait for the body's next piece lasts on the program's clock.
inline constexpr int kBodyPollMs = 100;

// Watches one body as its pieces are read.
class Transfer_Watch {
 public:
  Transfer_Watch() = default;
  explicit Transfer_Watch(int64_t max_bytes) : max_bytes_(max_bytes) {}

  // The next piece of the request's body, at most max_bytes, into out; empty at the end of
  // the body. While the piece is not in, it waits for the network on the program's clock
  // (no messages run, as in a plain read). A body beyond the limit, or a stall, ends the
  // request as failed: out is empty and inet.response_code() tells why (kInetTimeout for a
  // stall, kInetBadServerResponse for a body too large).
  void piece_get(plat::InetTransfer& inet, size_t max_bytes, std::string& out);

  // Bytes of the body read so far.
  int64_t received() const { return received_; }

 private:
  bool stalled() const;

  int64_t max_bytes_ = kTransferMaxBytes;
  int64_t received_ = 0;
  int64_t waited_ms_ = 0;  // time spent waiting for the body, on the program's clock
  // Where the body last kept its pace: the bytes and the waiting then.
  int64_t mark_bytes_ = 0;
  int64_t mark_waited_ms_ = 0;
};

// The whole body of a GET of url as bytes, within the bounds above (the transfer control's
// OpenURL for the data files). Any HTTP status gives its body; nullopt when the transfer
// failed (inet.response_code() tells why). The request is cancelled afterwards.
std::optional<std::string> Url_Bytes_Get(plat::InetTransfer& inet, std::string_view url,
                                         int64_t max_bytes = kDataFileMaxBytes);

}  // namespace common
