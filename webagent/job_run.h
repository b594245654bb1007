#pragma once
// One detection job run as the status class runs it for a page: the agent initialised, the
// folders loaded, the job's list built and the server catalogue merged into it.

#include <string>

#include "webagent/agent.h"

namespace webagent {

// Job 1 drivers, 2 software, 3 Windows updates, 4 system information. online: whether the
// merges may offer updates still to be downloaded. The path of the file the job writes; ""
// for another job number.
std::string Detect_Job_Run(Agent& a, int job, bool online);

// The list work of a job alone, on the agent as it stands (folders, language and network
// flag already set): the list built and the catalogue merged. The path of the file the job
// writes; "" for another job number.
std::string Detect_Job_Work(Agent& a, int job);

}  // namespace webagent
