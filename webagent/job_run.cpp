/*
 * Prepares the agent for one detection job and runs the job's list builder, then its merges.
 */
#include "webagent/job_run.h"

#include "webagent/agent_env.h"
#include "webagent/detect_jobs.h"
#include "webagent/web_options.h"

namespace webagent {

std::string Detect_Job_Run(Agent& a, int job, bool online) {
  Agent_Init(a);
  Inst_Paths_Load(a);
  a.online_flag = online;
  Master_WebDetect_Reset(a);
  return Detect_Job_Work(a, job);
}

std::string Detect_Job_Work(Agent& a, int job) {
  switch (job) {
    case 1: Driver_List_Build(a); return a.inst_dir + "driver_g.xml";
    case 2:
      Software_List_Build(a);
      Live_Software_Merge(a);
      Software_Web_Merge(a);
      return a.inst_dir + "software.xml";
    case 3: {
      WinUpdate_List_Build(a);
      // Copied before the merge, so the caller gets the path the build left in list_file even if
      // the merge changes that field.
      const std::string list = a.list_file;
      WinUpdate_Web_Merge(a);
      return list;
    }
    case 4: Sysinfo_Xml_Write(a); return a.inst_dir + "sysinfo.xml";
    default: return "";
  }
}

}  // namespace webagent
