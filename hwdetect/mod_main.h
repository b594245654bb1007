#pragma once
// hwscan's entry routine: the one-instance rule, the gates, the two switches and the order
// of a full scan.

#include <string_view>

#include "hwdetect/Hw_Scan.h"

namespace hwdetect {

// How long the scan waits for the language probe, in its 30 ms steps.
constexpr int kLangprobeStepMs = 30;
constexpr int kLangprobeLimitMs = 60000;

// Runs the scan with the command line text after the program name; the exit code.
int Main(Hw_Scan& s, std::string_view command);

}  // namespace hwdetect
