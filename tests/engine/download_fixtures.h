#pragma once
// What the download tests share: an engine on a temporary machine with the local update
// server, and what a tray program holds for a download (the shared state, the progress
// window with its transfer controls, the tray link), on the virtual clock.

#include <random>
#include <string>

#include "common/modinternet.h"
#include "engine/fileDownloading.h"
#include "engine/frmDownTmp.h"
#include "engine_fixtures.h"
#include "forms/testing.h"
#include "update_server.h"

namespace enginetest {

struct Download_Rig {
  forms::VirtualSession session;
  Rig rig;
  ncutest::UpdateServer server;
  engine::Down_State s;
  common::Server_State srv;
  engine::Tray_Link tray;
  engine::frmDownTmp form{rig.e, s};
  engine::Download_Run r{rig.e, engine::kTrayItems, s, srv, form, tray, false};

  // The server answers the reachability test.
  Download_Rig() {
    srv.Server_Host = "127.0.0.1";
    srv.Server_Site = server.url();
    server.put("/drvdata/check.dat", "ok");
  }
};

inline std::string Random_Bytes(size_t n, std::mt19937& rng) {
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

inline std::string Random_Bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  return Random_Bytes(n, rng);
}

}  // namespace enginetest
