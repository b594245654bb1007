#pragma once
// A road of the gallery (tools/gallery/road.h) walked in a test: its steps told on the test's
// output as they end, the screen kept for a person where NCU_ROAD_SHOTS names a folder, and
// the walk checked (every step passed, the road went to its last step).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gallery/road.h"

namespace ncutest {

// After each step: told on the test's output; with NCU_ROAD_SHOTS=DIR the machine's screen kept
// as DIR/<prefix><step>.png.
inline void tell_road_step(const road::Step& s, const std::string& prefix = "") {
  road::report(s, "[ road     ] ");
  const char* shots = std::getenv("NCU_ROAD_SHOTS");
  if (shots && *shots) road::save_screen(shots, prefix + s.name);
}

// Every step passed, and the road went as far as the step named `last`.
inline void expect_road_walked(const std::vector<road::Step>& steps, std::string_view last) {
  ASSERT_FALSE(steps.empty());
  EXPECT_NE(steps.back().name.find(last), std::string::npos) << "the road ended at " << steps.back().name;
  for (const auto& s : steps) {
    std::string faults;
    for (const auto& f : s.faults) faults += "\n    " + f;
    EXPECT_TRUE(s.faults.empty()) << s.name << " (" << s.title << "):" << faults;
  }
}

}  // namespace ncutest
