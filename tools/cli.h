#pragma once
// What every command-line tool of ours keeps to: --help or -h prints the usage on standard
// output and ends the tool with 0; a command line it cannot take prints the usage on standard
// error and ends it with the tool's failure code; and a file or folder name never starts with
// "-", so that a misspelt option is refused instead of being made into a file of that name.

#include <cstdio>
#include <string_view>

namespace cli {

inline bool asks_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// Whether any argument asks for the usage.
inline bool help_asked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (asks_help(argv[i])) return true;
  return false;
}

// An argument that can stand for a file or folder name.
inline bool is_name(std::string_view arg) { return !arg.empty() && arg.front() != '-'; }

// Prints the usage where it belongs and gives the exit code: 0 when it was asked for, else
// failure_code.
inline int usage(std::string_view text, bool asked, int failure_code) {
  std::FILE* out = asked ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), out);
  return asked ? 0 : failure_code;
}

}  // namespace cli
