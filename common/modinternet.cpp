/*
 * Decides whether the update server can be reached, using the names that Server_Names_Load puts
 * into Server_State. Server_Online_Check tries the cheap echo first and falls back to an HTTP
 * request. Below it, Server_Ping repeats Icmp_Ping, which resolves the host through Host_To_Ip
 * when it is not already a dotted address.
 */
#include "common/modinternet.h"

#include "common/get_userinfo.h"
#include "common/mod_Filedown.h"
#include "forms/loop.h"
#include "platform/ansi.h"

namespace common {

namespace {

// The echo request's payload and the size of the reply buffer handed to the echo service.
constexpr std::string_view kEchoPayload = "string send test of pellamix";
constexpr size_t kEchoReplyBuffer = 278;
constexpr size_t kHostNameBuffer = 64;

}  // namespace

void Server_Names_Load(Server_State& s) {
  s.Server_Host = Center_Ini_Read("userinfo", "ipname");
  forms::Do_Events();
  s.Server_Site = Center_Ini_Read("userinfo", "sitename");
  forms::Do_Events();
}

bool Server_Online_Check(Server_State& s, plat::InetTransfer& Inet1, bool& Down_End_Flag) {
  try {
    // The HTTP request runs only when no echo was answered, so Http_Status_Ok and Down_End_Flag
    // keep their earlier values after a successful ping.
    s.Online_Flag = Server_Ping(s) || Http_Status_Check(s.Server_Site + "/drvdata/check.dat", Inet1, s, Down_End_Flag);
  } catch (const std::exception&) {
    // An over-long host name ends up here too, which skips the HTTP request.
    s.Online_Flag = false;
  }
  return s.Online_Flag;
}

bool Server_Ping(const Server_State& s) {
  for (int i = 0; i < kPingTries; ++i) {
    const bool answered = Icmp_Ping(s.Server_Host, kPingTtl, kPingTimeoutMs);
    forms::Do_Events();
    if (answered) return true;
  }
  return false;
}

bool Icmp_Ping(std::string_view host, int32_t ttl, int32_t timeout_ms) {
  std::string address(host);
  if (!plat::parse_ipv4(address)) {
    address = Host_To_Ip(host);
    if (address == "ERROR") return false;
  }
  const auto ip = plat::parse_ipv4(address);
  if (!ip) return false;
  plat::EchoReply reply;
  const int replies = plat::icmp_send_echo(*ip, plat::to_ansi(kEchoPayload), ttl, kEchoReplyBuffer,
                                           static_cast<uint32_t>(timeout_ms), &reply);
  // A reply can also carry an error, such as an expired time-to-live, so the count alone does not
  // prove that the host answered.
  return replies >= 1 && reply.status == plat::kEchoSuccess;
}

std::string Host_To_Ip(std::string_view host) {
  if (host.size() > kHostNameBuffer) throw Host_Name_Too_Long();
  std::string name(host);
  // Fills the rest of the 64 characters with NULs; a name of exactly 64 gets none.
  name.resize(kHostNameBuffer, '\0');
  const auto found = plat::lookup_host(name);
  if (found.empty()) return "ERROR";
  const auto& a = found.front();
  return Ip_To_Text(a[0], a[1], a[2], a[3]);
}

std::string Ip_To_Text(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

}  // namespace common
