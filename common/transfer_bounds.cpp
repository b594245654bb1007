#include "common/transfer_bounds.h"

#include "forms/clock.h"
#include "forms/loop.h"
#include "platform/text.h"

namespace common {

namespace {

constexpr size_t kWholeBodyPieceBytes = 64 * 1024;

// One wait for the network. On the real clock the connection wakes it as soon as bytes
// come. On the virtual clock the connection gets a moment of real time and the clock moves
// on by the whole wait, so a test sees the stall bound on the clock its waits run on.
void Body_Wait(plat::InetTransfer& inet) {
  if (forms::virtual_clock()) {
    inet.wait_activity(1);
    forms::Sleep(kBodyPollMs);
  } else {
    inet.wait_activity(kBodyPollMs);
  }
}

}  // namespace

bool Transfer_Watch::stalled() const { return waited_ms_ - mark_waited_ms_ >= kStallSeconds * 1000; }

void Transfer_Watch::piece_get(plat::InetTransfer& inet, size_t max_bytes, std::string& out) {
  while (!inet.body_ready(max_bytes)) {
    if (stalled()) {
      inet.abort_request(plat::kInetTimeout, "The server sent less than " + std::to_string(kStallBytesPerSecond) +
                                                 " bytes a second for " + std::to_string(kStallSeconds) + " seconds");
      break;
    }
    const int64_t before = forms::clock().ticks_ms();
    Body_Wait(inet);
    waited_ms_ += forms::clock().ticks_ms() - before;
  }
  inet.get_chunk(max_bytes, out);
  received_ += static_cast<int64_t>(out.size());
  if (received_ > max_bytes_) {
    out.clear();
    inet.abort_request(plat::kInetBadServerResponse,
                       "The answer is larger than " + std::to_string(max_bytes_) + " bytes, more than any file");
    return;
  }
  // A window's worth of bytes arrived: the body keeps its pace, the window starts again.
  if (received_ - mark_bytes_ >= kStallBytesPerSecond * kStallSeconds) {
    mark_bytes_ = received_;
    mark_waited_ms_ = waited_ms_;
  }
}

std::optional<std::string> Url_Bytes_Get(plat::InetTransfer& inet, std::string_view url, int64_t max_bytes) {
  inet.set_url(url);
  if (!inet.execute_get()) return std::nullopt;
  Transfer_Watch watch(max_bytes);
  std::string bytes, piece;
  for (;;) {
    watch.piece_get(inet, kWholeBodyPieceBytes, piece);
    if (piece.empty()) break;
    bytes += piece;
  }
  const bool failed = inet.response_code() != plat::kInetOk;
  inet.cancel();
  if (failed) return std::nullopt;
  return bytes;
}

}  // namespace common
