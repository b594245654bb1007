#include "common/user_Msg.h"

#include <cctype>

#include "common/App_Path.h"
#include "common/vbXML.h"
#include "platform/path.h"
#include "platform/sysinfo.h"

namespace common {

namespace {

// Keys are element names; anything else (a key built from data that holds query syntax)
// matches nothing.
bool is_key_name(std::string_view key) {
  if (key.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(key.front());
  if (!std::isalpha(first) && first != '_') return false;
  for (unsigned char c : key)
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

std::string Lang_Node_Get() { return std::to_string(plat::user_default_lcid()) == "1042" ? "korean" : "english"; }

std::string Lang_Msg_Get(std::string_view key) {
  if (!is_key_name(key)) return {};
  vbXML reader;
  reader.OpenXML(plat::win_join(App_Path(), "msg_lang.xml"), 0);
  return reader.ReadNode("//" + Lang_Node_Get() + "/" + std::string(key));
}

}  // namespace common
