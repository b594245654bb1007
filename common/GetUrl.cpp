#include "common/GetUrl.h"

#include <string>

#include "platform/net.h"

namespace common {

bool Update_Page_Check(std::string_view address) {
  const plat::InternetSession session("wininet");
  const auto request = session.open_url(address);
  if (!request) return false;
  std::string text;
  for (std::string piece; !(piece = request->read(256)).empty();) text += piece;
  return text.find("tessalyautopatch") != std::string::npos;
}

}  // namespace common
