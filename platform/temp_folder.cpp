#include "platform/temp_folder.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <random>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/sysinfo.h"

namespace plat {

namespace {

// How many names one call tries before it gives up (each try is a fresh random name).
constexpr int kNameAttempts = 64;

std::string unique_part() {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937_64 rng{
      std::random_device{}() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  const uint64_t r = rng();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d_%u_%08llx", static_cast<int>(::getpid()), counter.fetch_add(1),
                static_cast<unsigned long long>(r & 0xffffffffULL));
  return buf;
}

}  // namespace

std::string make_private_temp_dir(std::string_view prefix) {
  const std::string temp = win_join(windows_dir(), "Temp");
  if (!dir_exists(temp) && !make_dirs(temp)) return "";
  for (int i = 0; i < kNameAttempts; ++i) {
    const std::string dir = win_join(temp, std::string(prefix) + unique_part());
    // make_dir fails on a folder that exists: the folder is ours only when this call made it.
    if (make_dir(dir)) return dir;
  }
  return "";
}

PrivateTempDir::~PrivateTempDir() {
  if (!path_.empty()) remove_tree(path_);
}

}  // namespace plat
