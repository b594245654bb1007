// One install file served by the local update server on 127.0.0.1, fetched by curl and then
// by the resumable transfer (1,024-byte pieces, each followed by a 1 ms pause, on the real
// clock), in the same run against the same server. Each fetch runs once: 100 MiB take the
// transfer close to two minutes at its pacing; the 8 MiB case is the quick one.
// Transfer_In_Window runs the transfer alone with its progress window loaded, as the tray
// program does.
//
// Counters: transfer_KiBps and curl_KiBps (rates), curl_ratio (how many times faster curl
// is), ceiling_pct (the transfer's rate as a share of the ceiling its pacing sets: one piece
// per millisecond, 1,000 KiB/s), transfer_cpu_ms_per_MiB and curl_cpu_ms_per_MiB (processor
// time, user and system, of the fetching process per MiB; the server's time is not counted),
// transfer_sleeps_per_MiB (how often the transfer's process went to sleep: each sleep and
// wake costs processor time of its own).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "common/modinternet.h"
#include "engine/engine.h"
#include "engine/fileDownloading.h"
#include "engine/frmDownTmp.h"
#include "platform/file.h"
#include "platform/path.h"
#include "temp_machine.h"
#include "update_server.h"

namespace {

constexpr int64_t kMiB = 1024 * 1024;
constexpr double kCeilingKiBps = 1024.0 * 1000 / 1024;  // a 1,024-byte piece per 1 ms pause

std::string Random_Bytes(size_t n) {
  std::mt19937_64 rng(100);
  std::string s(n, '\0');
  for (size_t i = 0; i + 8 <= n; i += 8) {
    const uint64_t v = rng();
    std::memcpy(&s[i], &v, 8);
  }
  return s;
}

// The server, made once; a file of each size put on it when first asked for.
ncutest::UpdateServer& Server() {
  static ncutest::UpdateServer server;
  return server;
}

std::string File_Path(int64_t bytes) {
  static std::set<int64_t> put;
  const std::string path = "/drvdata/files/big" + std::to_string(bytes) + ".exe";
  if (put.insert(bytes).second) Server().put(path, Random_Bytes(static_cast<size_t>(bytes)));
  return path;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Processor time, user and system, in ms, of the finished children (curl and its shell).
double children_cpu_ms() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The same of this process, from the scheduler's own count (getrusage counts the running
// process in whole clock ticks on some kernels).
double self_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// curl fetches the file; its time and processor time, or an error text.
std::string Curl_Get(const std::string& url, int64_t bytes, double& secs, double& cpu) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "ncu-bench-curl.bin";
  std::filesystem::remove(out);
  const std::string cmd = "curl -s -o '" + out.string() + "' '" + url + "'";
  const double cpu0 = children_cpu_ms();
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  secs = seconds_since(t0);
  cpu = children_cpu_ms() - cpu0;
  std::error_code ec;
  const auto got = static_cast<int64_t>(std::filesystem::file_size(out, ec));
  std::filesystem::remove(out);
  if (rc != 0) return "curl failed";
  if (got != bytes) return "curl got " + std::to_string(got) + " bytes";
  return {};
}

// How often this process went to sleep of its own accord (a wait, a blocking read).
long self_sleeps() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw;
}

// The transfer fetches the file into a temporary machine's install folder. With window, its
// progress window is loaded (hidden) as the tray program has it during a download: the
// program then has windows whose messages every yield looks for, and the window's
// animation timer runs.
std::string Transfer_Get(const std::string& url, int64_t bytes, bool window, double& secs, double& cpu, long& sleeps) {
  ncutest::TempMachine machine;
  const std::string inst = "C:\\Program Files\\Norvik\\update\\";
  plat::make_dirs(inst + "update\\BIG");
  engine::Engine e;
  e.Inst_Path = inst;
  e.Lang_Code = e.Ui_Lang = "0009";
  engine::Down_State s;
  s.Down_Total = static_cast<int32_t>(bytes);
  common::Server_State srv;
  srv.Server_Host = "127.0.0.1";
  srv.Server_Site = Server().url();
  engine::Tray_Link tray;
  engine::frmDownTmp form(e, s);
  engine::Download_Run r{e, engine::kTrayItems, s, srv, form, tray, false};
  const std::string dest = inst + "update\\BIG\\big.exe";
  if (window) form.Load();
  const double cpu0 = self_cpu_ms();
  const long sleeps0 = self_sleeps();
  const auto t0 = std::chrono::steady_clock::now();
  engine::Http_File_Get(r, url, dest);
  secs = seconds_since(t0);
  cpu = self_cpu_ms() - cpu0;
  sleeps = self_sleeps() - sleeps0;
  if (window) form.Unload();
  if (!s.Down_Done_Flag) return "transfer not done: " + s.Down_Error_Text;
  const int64_t got = plat::file_length(dest).value_or(0);
  if (got != bytes) return "transfer got " + std::to_string(got) + " bytes";
  return {};
}

// The transfer's counters for a fetch of bytes that took seconds and cpu_ms of processor time.
void Transfer_Counters(benchmark::State& state, int64_t bytes, double seconds, double cpu_ms, long sleeps) {
  const double mib = static_cast<double>(bytes) / kMiB;
  const double rate = static_cast<double>(bytes) / 1024 / seconds;
  state.counters["transfer_KiBps"] = rate;
  state.counters["ceiling_pct"] = 100 * rate / kCeilingKiBps;
  state.counters["transfer_cpu_ms_per_MiB"] = cpu_ms / mib;
  state.counters["transfer_sleeps_per_MiB"] = static_cast<double>(sleeps) / mib;
  state.SetBytesProcessed(bytes);
}

void BM_Transfer_Against_Curl(benchmark::State& state) {
  const int64_t bytes = state.range(0) * kMiB;
  const std::string url = Server().url() + File_Path(bytes);
  double curl_s = 0, curl_cpu = 0, tr_s = 0, tr_cpu = 0;
  long tr_sleeps = 0;
  for (auto _ : state) {
    std::string err = Curl_Get(url, bytes, curl_s, curl_cpu);
    if (err.empty()) err = Transfer_Get(url, bytes, false, tr_s, tr_cpu, tr_sleeps);
    if (!err.empty()) {
      state.SkipWithError(err.c_str());
      return;
    }
    state.SetIterationTime(tr_s);
  }
  Transfer_Counters(state, bytes, tr_s, tr_cpu, tr_sleeps);
  const double curl_rate = static_cast<double>(bytes) / 1024 / curl_s;
  state.counters["curl_KiBps"] = curl_rate;
  state.counters["curl_ratio"] = curl_rate / state.counters["transfer_KiBps"];
  state.counters["curl_cpu_ms_per_MiB"] = curl_cpu / (static_cast<double>(bytes) / kMiB);
}

BENCHMARK(BM_Transfer_Against_Curl)->Arg(8)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The transfer alone with its progress window loaded, as the tray program runs it.
void BM_Transfer_In_Window(benchmark::State& state) {
  const int64_t bytes = state.range(0) * kMiB;
  const std::string url = Server().url() + File_Path(bytes);
  double tr_s = 0, tr_cpu = 0;
  long tr_sleeps = 0;
  for (auto _ : state) {
    const std::string err = Transfer_Get(url, bytes, true, tr_s, tr_cpu, tr_sleeps);
    if (!err.empty()) {
      state.SkipWithError(err.c_str());
      return;
    }
    state.SetIterationTime(tr_s);
  }
  Transfer_Counters(state, bytes, tr_s, tr_cpu, tr_sleeps);
}

BENCHMARK(BM_Transfer_In_Window)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
