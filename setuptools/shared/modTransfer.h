#pragma once
// The self-updater's file transfer: one file fetched into the staging folder in
// 1,024-byte pieces, resumed from a partial file with a range request. A file
// counts as complete only when every announced byte arrived at the place the
// server said.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net.h"

namespace setuptools {

constexpr size_t kTransferPieceBytes = 1024;
constexpr int kTransferPiecePauseMs = 10;

// The byte counters the transfer window shows.
struct Trans_Counters {
  int64_t received_all = 0;   // bytes received of all files
  int64_t received_file = 0;  // bytes received of the current file
  int64_t total = 0;          // bytes of all changed files
  int64_t file_size = 0;      // bytes of the current file
};

enum class Fetch_Result {
  Complete,  // the file holds every announced byte
  Cut,       // a transfer error or a short body: a resumed fetch may finish it
  Refused,   // another status (404, 416, ...), no length, or a length other than
             // expected
};

// Fetches url into dest (a Windows path). With resume and a partial dest the
// request asks for the bytes from its last one on; a 200 answer rewrites the
// file from its start. expected_size (the list's size, when given) must equal
// the file's final length. error receives a text for Cut. on_piece (when given)
// runs after every piece received, once the counters hold it: the window shows
// the progress there.
Fetch_Result Download(plat::InetTransfer& Inet1, std::string_view url, std::string_view dest, bool resume,
                      Trans_Counters& counters, std::optional<int64_t> expected_size, std::string* error = nullptr,
                      const std::function<void()>& on_piece = {});

}  // namespace setuptools
