// ncumachine server: points the machine at an update server. The tray program reads the
// address from the settings file ([userinfo] sitename and ipname); the self-updater reads it
// from server.dat (the server base) and serverip.dat (the host for the echo test) in its
// program folder, each one line in the system's scrambled text form.

#include <iostream>
#include <string>
#include <vector>

#include "common/get_userinfo.h"
#include "common/txt_con.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

int fail(const std::string& msg) {
  std::cerr << "ncumachine: " << msg << "\n";
  return 1;
}

// The host of "http://host[:port][/path]": what the echo test is sent to.
std::string url_host(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  const size_t end = url.find_first_of(":/");
  return std::string(url.substr(0, end));
}

}  // namespace

int cmd_server(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    std::cerr << "usage: ncumachine [-m DIR] server URL [HOST]\n";
    return 2;
  }
  const std::string base = plat::trim(args[0]);
  const std::string host = args.size() == 2 ? plat::trim(args[1]) : url_host(base);
  if (base.empty() || host.empty()) return fail("no server address in " + args[0]);
  // The scrambled form holds at most 32 plain characters; nothing is written when either
  // address does not fit.
  const std::string base_line = common::Text_Scramble(base);
  const std::string host_line = common::Text_Scramble(host);
  if (base_line.empty() || host_line.empty())
    return fail("an address of at most 32 plain characters is needed: " + (base_line.empty() ? base : host));
  const std::string inst = common::Center_Ini_Read("autoplay", "inst_path");
  if (inst.empty()) return fail("the settings file names no install folder ([autoplay] inst_path)");
  if (!plat::make_dirs(inst)) return fail("cannot create " + inst);
  const std::string server_dat = plat::win_join(inst, "server.dat");
  const std::string serverip_dat = plat::win_join(inst, "serverip.dat");
  if (!plat::write_file(server_dat, base_line + "\r\n")) return fail("cannot write " + server_dat);
  if (!plat::write_file(serverip_dat, host_line + "\r\n")) return fail("cannot write " + serverip_dat);
  if (!common::Center_Ini_Write("userinfo", "sitename", base) || !common::Center_Ini_Write("userinfo", "ipname", host))
    return fail("cannot write the settings file");
  std::cout << server_dat << "\n" << serverip_dat << "\n";
  return 0;
}
