#pragma once
// The before-condition of a server catalogue record, as the web agent's merges read it: what
// must already hold on the machine before the update is offered. Kind (up_before_con), value
// (up_before_str) and further value (up_before_value):
//   "0" (blanks ignored)     holds
//   reg, file                the install test of that text (further value after a comma)
//   hwkey                    a DETECT of driver.xml holds one of the ids
//   verfield                 the current value passes "*,P", "=,a||b||" or "-,L||H"
//   a||b, a&&b               two terms, either or both
//   anything else            holds (inside a join: does not hold)

#include <optional>
#include <string>
#include <string_view>

#include "webagent/agent.h"

namespace webagent {

// true / false; nullopt when a joined condition lacks a value piece (the evaluation cannot
// finish; the merges keep the record as though it held).
std::optional<bool> Cond_Pair_Check(Agent& a, std::string_view kind, std::string_view value, std::string_view further,
                                    std::string_view current);

// 1 when the hwkey or verfield term holds, else 0.
int Hwkey_Term_Check(const Agent& a, std::string_view kind, std::string_view value, std::string_view current);

// The installed value an install condition "<kind>#<text>#..." names (a registry text or a
// file version); "0" when there is none.
std::string Detect_Term_Check(const Agent& a, std::string_view install);

}  // namespace webagent
