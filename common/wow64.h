#pragma once
// The 64-bit test: the WOW64 system folder exists only on a 64-bit Windows.

#include <string>

namespace common {

// The WOW64 system folder (GetSystemWow64Directory into 128 characters); the empty text on
// a 32-bit Windows, where the call gives 0.
std::string Wow64_Dir_Get();

}  // namespace common
