#pragma once
// Comparison of dotted version texts: the one rule every program applies to decide newer,
// older or the same.

#include <string_view>

namespace common {

// 1 when the first version is newer, -1 when it is older, 0 when they are equal or the
// comparison fails. Parts are split at ".", the shorter version padded with "0" parts, an
// empty part counts as "0"; a pair of parts that are both numbers by the user's locale is
// compared as numbers, any other pair ordinally (case-sensitive).
int Version_Compare(std::string_view first, std::string_view second);

}  // namespace common
