#pragma once
// "key=value" lines of the small records under run/ (process table, window directory):
// values escape backslash, CR and LF so that one record is always one line per key.

#include <map>
#include <string>
#include <string_view>

namespace plat {

std::string kv_escape(std::string_view v);
std::string kv_unescape(std::string_view v);

// Appends "key=<escaped value>\n".
void kv_put(std::string& out, std::string_view key, std::string_view value);

// The records of a file; a line without "=" is passed over, a later key wins.
std::map<std::string, std::string> kv_parse(std::string_view bytes);

}  // namespace plat
