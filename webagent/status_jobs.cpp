#include "webagent/status_jobs.h"

#include "webagent/agent_env.h"
#include "webagent/web_options.h"

namespace webagent {

void Save_Path(Agent& a, int16_t par_type) {
  a.job_type = par_type;
  Agent_Init(a);
}

void Save_Value(Agent& a, std::string_view term, std::string_view value) {
  Win_Folders_Load(a);
  Inst_Paths_Load(a);
  Master_Value_Save(a, term, value);
}

int16_t Status_Job(Agent&, int16_t) { return 0; }

void Site_Connect_Check(Agent& a) { a.site_online = false; }

plat::Hwnd Main_Window_Find() { return 0; }

}  // namespace webagent
