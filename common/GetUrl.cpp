#include "common/GetUrl.h"

#include <cstdint>
#include <string>

#include "platform/net.h"

namespace common {

namespace {

// The most of a page read for its marker: far above any real update page (a few kilobytes).
constexpr int64_t kPageMaxBytes = int64_t{1} << 20;

}  // namespace

bool Update_Page_Check(std::string_view address) {
  const plat::InternetSession session("wininet");
  const auto request = session.open_url(address);
  if (!request) return false;
  std::string text;
  for (std::string piece; !(piece = request->read(256)).empty();) {
    text += piece;
    // A page without end is no update page.
    if (static_cast<int64_t>(text.size()) > kPageMaxBytes) return false;
  }
  return text.find("tessalyautopatch") != std::string::npos;
}

}  // namespace common
