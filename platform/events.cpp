/*
 * Appends events to the machine's log as one JSON object a line, and reads them back. json_escape
 * turns line breaks inside a text into escapes, so a raw newline can only end a line, and
 * read_events relies on that to split the file. Each line then goes through parse_event_line,
 * which takes its keys and values from json_read_string. The parser accepts just what log_event
 * writes: a flat object whose values are all strings.
 */
#include "platform/events.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/hostfile.h"
#include "platform/machine.h"
#include "platform/utf8.h"

namespace plat {

std::string json_escape(std::string_view s) {
  std::string out;
  // The loop variable is unsigned so that UTF-8 bytes from 0x80 up fail the test for control
  // characters and pass through unchanged; as negative chars they would be escaped.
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
  // The pid is quoted like any other value, since parse_event_line rejects a bare number.
  std::string line = "{\"kind\":\"" + json_escape(kind) + "\",\"pid\":\"" + std::to_string(::getpid()) + "\"";
  for (const auto& [k, v] : fields) line += ",\"" + json_escape(k) + "\":\"" + json_escape(v) + "\"";
  line += "}\n";
  const int fd = ::open((run_dir() / "events.jsonl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // Every writer holds the log's lock for its one write, so a line that did not fit (a full
  // disk, a file-size limit) is taken back whole before anyone appends after it: the log
  // never keeps a torn line.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  // Measured under the lock, so the size is where this line begins. If only 60 bytes of a 200-byte
  // line fit in a log of 1000 bytes, the log is cut back to 1000.
  struct stat st {};
  const bool sized = ::fstat(fd, &st) == 0;
  const ssize_t n = ::write(fd, line.data(), line.size());
  // Without a known size there is no cutting back: st_size would still be 0 and the whole log
  // would be lost.
  if (n != static_cast<ssize_t>(line.size()) && n != 0 && sized) {
    [[maybe_unused]] int rc = ::ftruncate(fd, st.st_size);
  }
  ::close(fd);
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One event line: {"key":"value",...}. nullopt for a line that is not whole (cut by a
// crash, edited by hand), so the reader skips it and goes on.
std::optional<EventFields> parse_event_line(const std::string& line) {
  size_t i = 0;
  const auto blanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
  };
  blanks();
  if (i >= line.size() || line[i] != '{') return std::nullopt;
  ++i;
  EventFields e;
  // Each round reads one pair, and a comma must be followed by another. So {} and {"a":"b",} are
  // both rejected.
  for (;;) {
    blanks();
    std::string k, v;
    if (i >= line.size() || line[i] != '"' || !json_read_string(line, i, k)) return std::nullopt;
    blanks();
    if (i >= line.size() || line[i] != ':') return std::nullopt;
    ++i;
    blanks();
    if (i >= line.size() || line[i] != '"' || !json_read_string(line, i, v)) return std::nullopt;
    e.emplace_back(std::move(k), std::move(v));
    blanks();
    if (i < line.size() && line[i] == ',') {
      ++i;
      continue;
    }
    if (i >= line.size() || line[i] != '}') return std::nullopt;
    ++i;
    blanks();
    // Anything after the closing brace, such as a second object run into the same line, makes the
    // line invalid.
    if (i != line.size()) return std::nullopt;
    return e;
  }
}

}  // namespace

// The caller must have checked that s[i] is the opening quote, as it is skipped unseen. On false,
// out holds the text read so far and i stays where reading stopped.
bool json_read_string(const std::string& s, size_t& i, std::string& out) {
  out.clear();
  for (++i; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case '"':
      case '\\':
      case '/': out += s[i]; break;
      case 'u': {
        // i is at the 'u', so its four digits need i + 4 to be a valid index.
        if (i + 4 >= s.size()) return false;
        unsigned cp = 0;
        for (int k = 1; k <= 4; ++k) {
          const int d = hex_digit(s[i + static_cast<size_t>(k)]);
          if (d < 0) return false;
          cp = cp * 16 + static_cast<unsigned>(d);
        }
        utf8_append(out, cp);
        i += 4;
        break;
      }
      default: return false;
    }
  }
  return false;  // no closing quote
}

std::string json_read_string(const std::string& s, size_t& i) {
  std::string out;
  // Moving i to the end stops a caller that scans on from i from reading the damaged rest as more
  // JSON.
  if (!json_read_string(s, i, out)) i = s.size();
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
    // A last line without a newline is still tried; if it was cut short, the parser drops it.
    if (nl == std::string::npos) nl = bytes->size();
    const std::string line = bytes->substr(start, nl - start);
    start = nl + 1;
    if (auto e = parse_event_line(line); e && !e->empty()) out.push_back(std::move(*e));
  }
  return out;
}

// The first match wins, so a caller's own field named "kind" or "pid" cannot hide the one
// log_event puts in front.
std::string event_field(const EventFields& e, std::string_view name) {
  for (const auto& [k, v] : e)
    if (k == name) return v;
  return {};
}

}  // namespace plat
