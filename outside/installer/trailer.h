#pragma once
// The action trailer of the installer stand-in: what one installer does, appended to the
// program file itself, so that the update server can serve real, different installers made
// from one program (tools/instmaker writes them; the stand-in reads its own file).
//
//   <program bytes> <body> "NCU-INSTALLER:" <body length, 10 decimal digits>
//
// The body is one record per action, in the order they run. A record is a line of
// tab-separated fields ended by "\n"; a file record is followed by its bytes:
//
//   reg    <full key path>  <value name>  sz|dword  <value>    sets a registry value
//   file   <Windows path>   <length>      "\n" <length bytes>   writes a file (a relative
//                                                               path: below the current folder)
//   linger <ms>                                                 runs on for that long
//   child  <command line>                                       starts a program (by name or path)
//   window <caption>                                            opens a top-level window
//   exit   <code>                                               the exit code at the end
//   driver <hardware ID>  <INF file or folder>  <library path>  installs the device's driver
//                                                               through the device-install
//                                                               library (relative INF paths:
//                                                               below the current folder)
//
// Fields hold no tab and no line end. A trailer without records runs no action and exits;
// a file without a trailer is an idle program (see installer.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

inline constexpr std::string_view kTrailerMagic = "NCU-INSTALLER:";
inline constexpr size_t kLengthDigits = 10;
inline constexpr size_t kFooterSize = kTrailerMagic.size() + kLengthDigits;

struct Action {
  std::string verb;                 // reg, file, linger, child, window, exit, driver
  std::vector<std::string> fields;  // the fields after the verb (file: path and length)
  std::string bytes;                // file: its content
};

// A field may not hold a tab or a line end: it would split the record.
inline bool field_ok(std::string_view f) { return f.find_first_of("\t\r\n") == std::string_view::npos; }

// The trailer of the actions (body and footer); nullopt when a field holds a tab or line end.
inline std::optional<std::string> trailer_build(const std::vector<Action>& actions) {
  std::string body;
  for (const auto& a : actions) {
    if (!field_ok(a.verb)) return std::nullopt;
    std::string line = a.verb;
    for (const auto& f : a.fields) {
      if (!field_ok(f)) return std::nullopt;
      line += "\t" + f;
    }
    if (a.verb == "file") line += "\t" + std::to_string(a.bytes.size());
    body += line + "\n";
    if (a.verb == "file") body += a.bytes;
  }
  std::string len = std::to_string(body.size());
  if (len.size() > kLengthDigits) return std::nullopt;
  return body + std::string(kTrailerMagic) + std::string(kLengthDigits - len.size(), '0') + len;
}

// The body length the footer announces; nullopt when the file carries no whole trailer.
inline std::optional<uint64_t> body_length(std::string_view file) {
  if (file.size() < kFooterSize) return std::nullopt;
  const std::string_view footer = file.substr(file.size() - kFooterSize);
  if (footer.substr(0, kTrailerMagic.size()) != kTrailerMagic) return std::nullopt;
  uint64_t len = 0;
  for (char c : footer.substr(kTrailerMagic.size())) {
    if (c < '0' || c > '9') return std::nullopt;
    len = len * 10 + static_cast<uint64_t>(c - '0');
  }
  if (len > file.size() - kFooterSize) return std::nullopt;
  return len;
}

// The actions of a whole installer file; empty when it carries no trailer or a broken one.
inline std::vector<Action> trailer_read(std::string_view file) {
  const auto len = body_length(file);
  if (!len) return {};
  std::string_view body = file.substr(file.size() - kFooterSize - *len, *len);
  std::vector<Action> out;
  while (!body.empty()) {
    const size_t eol = body.find('\n');
    if (eol == std::string_view::npos) return {};
    std::string_view line = body.substr(0, eol);
    body.remove_prefix(eol + 1);
    Action a;
    size_t start = 0;
    for (;;) {
      const size_t tab = line.find('\t', start);
      const std::string_view part = line.substr(start, tab == std::string_view::npos ? line.npos : tab - start);
      if (start == 0)
        a.verb = std::string(part);
      else
        a.fields.emplace_back(part);
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (a.verb == "file") {
      // The last field is the length of the bytes that follow the line.
      if (a.fields.size() != 2) return {};
      uint64_t n = 0;
      if (a.fields[1].empty()) return {};
      for (char c : a.fields[1]) {
        if (c < '0' || c > '9') return {};
        n = n * 10 + static_cast<uint64_t>(c - '0');
      }
      if (n > body.size()) return {};
      a.bytes = std::string(body.substr(0, n));
      body.remove_prefix(n);
      a.fields.pop_back();
    }
    out.push_back(std::move(a));
  }
  return out;
}

// The program bytes without the trailer (the whole file when it has none).
inline std::string_view trailer_strip(std::string_view file) {
  const auto len = body_length(file);
  return len ? file.substr(0, file.size() - kFooterSize - *len) : file;
}

}  // namespace installer
