/*
 * Runs a GET on a transfer control and judges the answer by its status digits. Http_Status_Check
 * clears the flags and calls Http_Get_Start, which polls through Request_Poll until the control is
 * idle, then reads the header and sets the end flag.
 */
#include "common/mod_Filedown.h"

#include <cctype>

#include "forms/clock.h"
#include "forms/loop.h"

namespace common {

namespace {

// Where the status stands in an "HTTP/1.x nnn ..." status line.
constexpr size_t kStatusOffset = 9;
constexpr size_t kStatusDigits = 3;

}  // namespace

// "HTTP/1.1 200 OK" has its status at offset 9 and gives "200"; fewer than 12 characters give an
// empty text.
std::string http_status_of(std::string_view header_block) {
  if (header_block.size() < kStatusOffset + kStatusDigits) return {};
  return std::string(header_block.substr(kStatusOffset, kStatusDigits));
}

void Request_Poll(plat::InetTransfer& inet, int ms) {
  forms::Do_Events();
  if (forms::virtual_clock()) inet.wait_activity(ms);
  forms::Sleep(ms);
}

bool http_status_success(std::string_view status) {
  return status.size() == kStatusDigits && status[0] == '2' && std::isdigit(static_cast<unsigned char>(status[1])) &&
         std::isdigit(static_cast<unsigned char>(status[2]));
}

bool Http_Status_Check(std::string_view address, plat::InetTransfer& Inet1, Server_State& s, bool& Down_End_Flag) {
  s.Http_Status_Ok = false;
  Down_End_Flag = false;
  Http_Get_Start(address, Inet1, s, Down_End_Flag);
  while (!Down_End_Flag) {
    forms::Do_Events();
    forms::Sleep(10);
  }
  return s.Http_Status_Ok;
}

void Http_Get_Start(std::string_view address, plat::InetTransfer& Inet1, Server_State& s, bool& Down_End_Flag) {
  Inet1.set_url(address);
  if (Inet1.execute_get()) {
    while (Inet1.still_executing()) Request_Poll(Inet1, 1);
  }
  // A GET that could not start also comes through here, and only the header text decides the
  // result.
  s.Http_Status_Ok = http_status_of(Inet1.get_header()) == kHttpOk;
  Inet1.cancel();
  Down_End_Flag = true;
}

}  // namespace common
