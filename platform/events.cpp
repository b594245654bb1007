#include "platform/events.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/hostfile.h"
#include "platform/machine.h"

namespace plat {

std::string json_escape(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

void log_event(std::string_view kind, const EventFields& fields) {
  if (machine_root().empty()) return;
  std::string line = "{\"kind\":\"" + json_escape(kind) + "\",\"pid\":\"" + std::to_string(::getpid()) + "\"";
  for (const auto& [k, v] : fields) line += ",\"" + json_escape(k) + "\":\"" + json_escape(v) + "\"";
  line += "}\n";
  const int fd = ::open((run_dir() / "events.jsonl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

std::string json_read_string(const std::string& s, size_t& i) {
  std::string out;
  for (++i; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char e = s[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u':
        if (i + 4 < s.size()) {
          out += static_cast<char>(std::stoi(s.substr(i + 1, 4), nullptr, 16));
          i += 4;
        }
        break;
      default: out += e;
    }
  }
  ++i;
  return out;
}

std::vector<EventFields> read_events() {
  std::vector<EventFields> out;
  if (machine_root().empty()) return out;
  auto bytes = host_read(machine_root() / "run" / "events.jsonl");
  if (!bytes) return out;
  size_t start = 0;
  while (start < bytes->size()) {
    size_t nl = bytes->find('\n', start);
    if (nl == std::string::npos) nl = bytes->size();
    const std::string line = bytes->substr(start, nl - start);
    start = nl + 1;
    EventFields e;
    size_t i = 0;
    while ((i = line.find('"', i)) != std::string::npos) {
      std::string k = json_read_string(line, i);
      i = line.find('"', i);
      if (i == std::string::npos) break;
      e.emplace_back(std::move(k), json_read_string(line, i));
    }
    if (!e.empty()) out.push_back(std::move(e));
  }
  return out;
}

std::string event_field(const EventFields& e, std::string_view name) {
  for (const auto& [k, v] : e)
    if (k == name) return v;
  return {};
}

}  // namespace plat
