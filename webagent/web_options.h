#pragma once
// The pages' settings file html\norvikmaster.xml: the detection flag web_detect and the
// update option the pages show (PATHS/USERINFO/OPT and OPTDATE).

#include <string_view>

#include "webagent/agent.h"

namespace webagent {

// PATHS/web_detect := "0", created when missing.
void Master_WebDetect_Reset(const Agent& a);
// [userinfo] term := value; for the term "opt" also OPT and OPTDATE of the file. Nothing for
// a blank term or value.
void Master_Value_Save(const Agent& a, std::string_view term, std::string_view value);
// OPT and OPTDATE from [userinfo] opt and optdate.
void Master_Opt_Copy(const Agent& a);

}  // namespace webagent
