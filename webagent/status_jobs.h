#pragma once
// The status jobs a page asks for through the GetStatus class: SavePath stores the job type
// and loads the agent, GetStatus runs the job when the main program's page code names the
// page that owns it, SaveValue stores a user setting. Also the update site's reachability
// check and the main program's window, which the setup members share.

#include <cstdint>
#include <string_view>

#include "platform/window.h"
#include "webagent/agent.h"

namespace webagent {

void Save_Path(Agent& a, int16_t par_type);
void Save_Value(Agent& a, std::string_view term, std::string_view value);
// 1 when the job ran (or the type has no work), 0 when the page gate or the stored job type
// refused it.
int16_t Status_Job(Agent& a, int16_t par_type);

// Whether the update site answers: a ping of [userinfo] ipname, else the site's check file;
// sets site_online and [userinfo] iconnect.
void Site_Connect_Check(Agent& a);

}  // namespace webagent
