// One 100 MB install file served by the local update server on 127.0.0.1: fetched by the
// resumable transfer (1,024-byte pieces, paced) on the real clock, and by curl from the same
// server, for comparison. Each runs once: a run takes minutes on the transfer's pacing.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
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

constexpr int64_t kFileBytes = 100LL * 1024 * 1024;
constexpr const char* kUrlPath = "/drvdata/files/big.exe";

std::string Random_Bytes(size_t n) {
  std::mt19937_64 rng(100);
  std::string s(n, '\0');
  for (size_t i = 0; i + 8 <= n; i += 8) {
    const uint64_t v = rng();
    std::memcpy(&s[i], &v, 8);
  }
  return s;
}

// The server with the file, made once for both runs.
ncutest::UpdateServer& Server() {
  static ncutest::UpdateServer server;
  static const bool put = [] {
    server.put(kUrlPath, Random_Bytes(kFileBytes));
    server.put("/drvdata/check.dat", "ok");
    return true;
  }();
  (void)put;
  return server;
}

void Report(benchmark::State& state, int64_t got) {
  if (got != kFileBytes) state.SkipWithError(("file has " + std::to_string(got) + " bytes").c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}

void BM_Http_File_Get(benchmark::State& state) {
  auto& server = Server();
  ncutest::TempMachine machine;
  const std::string inst = "C:\\Program Files\\Norvik\\update\\";
  plat::make_dirs(inst + "update\\BIG");
  engine::Engine e;
  e.Inst_Path = inst;
  e.Lang_Code = e.Ui_Lang = "0009";
  engine::Down_State s;
  common::Server_State srv;
  srv.Server_Host = "127.0.0.1";
  srv.Server_Site = server.url();
  engine::Tray_Link tray;
  engine::frmDownTmp form(e, s);
  engine::Download_Run r{e, s, srv, form, tray, false};
  const std::string dest = inst + "update\\BIG\\big.exe";
  int64_t got = 0;
  for (auto _ : state) {
    plat::delete_file(dest);
    s = {};
    s.Down_Total = static_cast<int32_t>(kFileBytes);
    engine::Http_File_Get(r, server.url() + kUrlPath, dest);
    if (!s.Down_Done_Flag) state.SkipWithError(("not done: " + s.Down_Error_Text).c_str());
    got = plat::file_length(dest).value_or(0);
  }
  Report(state, got);
}

void BM_Curl(benchmark::State& state) {
  auto& server = Server();
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "ncu-bench-curl.bin";
  const std::string cmd = "curl -s -o '" + out.string() + "' '" + server.url() + kUrlPath + "'";
  int64_t got = 0;
  for (auto _ : state) {
    std::filesystem::remove(out);
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
    std::error_code ec;
    got = static_cast<int64_t>(std::filesystem::file_size(out, ec));
  }
  std::filesystem::remove(out);
  Report(state, got);
}

BENCHMARK(BM_Http_File_Get)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Curl)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
