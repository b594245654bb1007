#pragma once
// Finding a running program by the path of its file.

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// True when the full path of some process's program file contains the fragment, compared in
// upper case. The fragment is the text itself, except in mode 1, where a text ending in
// ".EXE" (any case) is first cut to its folder. The system's callers pass mode 2 with the
// whole path of the program they started. An empty fragment finds nothing. Lets messages
// run and sleeps 1 ms between processes.
bool App_Running_Check(std::string_view path_text, int16_t mode);

// At the last occurrence of the separator: the part before it when before is true, the part
// after it when false; the whole text when the separator does not occur.
std::string Path_Split_Last(std::string_view text, std::string_view separator, bool before);

}  // namespace common
