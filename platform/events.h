#pragma once
// The machine's event log, run/events.jsonl: one JSON object a line for what a person would
// see or what leaves the machine (message boxes and their answers, tray icon changes,
// windows shown, restart requests, help opened, documents opened by the shell, what the
// stand-ins did).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

using EventFields = std::vector<std::pair<std::string, std::string>>;

// Appends {"kind": kind, "pid": <pid>, fields...} as one line; one write per line, so
// lines of several processes never interleave, and a line that does not fit whole (a full
// disk) is taken back, never left torn.
void log_event(std::string_view kind, const EventFields& fields = {});

// Every event of the log, in order, as its fields (with "kind" and "pid" first). A damaged
// line (cut short, edited by hand) is skipped.
std::vector<EventFields> read_events();

// The value of a field of an event ("" when it has none).
std::string event_field(const EventFields& e, std::string_view name);

// JSON string escaping of a UTF-8 text.
std::string json_escape(std::string_view s);

// Reads the JSON string that starts at s[i] == '"' into out; leaves i after its closing
// quote. False for a damaged string (no closing quote, an unknown or short escape).
bool json_read_string(const std::string& s, size_t& i, std::string& out);

// The same, giving what was read; a damaged string leaves i at the end of s.
std::string json_read_string(const std::string& s, size_t& i);

}  // namespace plat
