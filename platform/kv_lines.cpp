/*
 * Writes records as one "key=value" line each and reads them back. kv_parse splits at line feeds
 * before it unescapes, so an escaped line break never cuts a record in two.
 */
#include "platform/kv_lines.h"

#include "platform/text.h"

namespace plat {

std::string kv_escape(std::string_view v) {
  std::string out;
  for (char c : v) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string kv_unescape(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // A backslash at the very end has nothing after it to decode and is kept as it stands.
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    const char e = v[++i];
    out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
  }
  return out;
}

void kv_put(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += '=';
  out += kv_escape(value);
  out += '\n';
}

std::map<std::string, std::string> kv_parse(std::string_view bytes) {
  std::map<std::string, std::string> out;
  for (const auto& line : split(bytes, '\n')) {
    // The first "=" ends the key: "a=b=c" gives key "a" and value "b=c".
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    out[line.substr(0, eq)] = kv_unescape(std::string_view(line).substr(eq + 1));
  }
  return out;
}

}  // namespace plat
