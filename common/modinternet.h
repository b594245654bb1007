#pragma once
// The server test: is the update server reachable at all? An ICMP echo to the server host,
// tried three times, and when none is answered a GET of the reachability marker
// <sitename>/drvdata/check.dat, which must answer with status 200. The tray program runs
// it before it fetches a catalogue or downloads, and waits an hour when it fails.
//
// Server_Online_Check belongs with the settings-file routines of get_userinfo in the
// programs; it lives here beside the test it runs.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/net.h"

namespace common {

// The server test's program-wide state: one per program, held by the program.
struct Server_State {
  std::string Server_Host;      // [userinfo] ipname: host name or dotted address for the echo
  std::string Server_Site;      // [userinfo] sitename: base address of the update site
  bool Online_Flag = false;     // result of the last Server_Online_Check
  bool Http_Status_Ok = false;  // result of the last HTTP status test
};

// Raised to the caller by Host_To_Ip for a name longer than the 64-character buffer.
struct Host_Name_Too_Long : std::length_error {
  Host_Name_Too_Long() : std::length_error("host name longer than 64 characters") {}
};

inline constexpr int32_t kPingTtl = 32;
inline constexpr int32_t kPingTimeoutMs = 200;
inline constexpr int kPingTries = 3;

// Server_Host := [userinfo] ipname, Server_Site := [userinfo] sitename, letting messages
// run after each read.
void Server_Names_Load(Server_State& s);

// Online_Flag := Server_Ping, else Http_Status_Check(Server_Site + "/drvdata/check.dat");
// false on any error. Down_End_Flag is the program's transfer end flag (the download uses
// the same one); Inet1 the calling form's transfer control. Gives Online_Flag.
bool Server_Online_Check(Server_State& s, plat::InetTransfer& Inet1, bool& Down_End_Flag);

// Up to three echoes to Server_Host (time-to-live 32, 200 ms), letting messages run after
// each; true at the first answer.
bool Server_Ping(const Server_State& s);

// One ICMP echo to a host name or dotted address; true when a reply came with status
// success. A name is looked up for this echo only: the caller's host is never replaced by
// the address or by "ERROR", so a failed lookup does not spoil later tests.
bool Icmp_Ping(std::string_view host, int32_t ttl, int32_t timeout_ms);

// The first address of the name as dotted text; "ERROR" when the lookup finds nothing.
// Throws Host_Name_Too_Long for a name longer than 64 characters.
std::string Host_To_Ip(std::string_view host);

// "a.b.c.d", each byte in decimal.
std::string Ip_To_Text(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

}  // namespace common
