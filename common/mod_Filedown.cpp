#include "common/mod_Filedown.h"

#include "forms/loop.h"

namespace common {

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
    while (Inet1.still_executing()) {
      forms::Do_Events();
      forms::Sleep(1);
    }
  }
  // The status code of an "HTTP/1.x nnn" status line: characters 10 to 12 of the block.
  const std::string block = Inet1.get_header();
  const std::string status = block.size() > 9 ? block.substr(9, 3) : std::string();
  s.Http_Status_Ok = status == "200";
  Inet1.cancel();
  Down_End_Flag = true;
}

}  // namespace common
