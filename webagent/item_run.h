#pragma once
// The run of one item of the agent's lists by its id, from its update folder or after a
// download through the download window, and the run of one setup of the CD folders or their
// copy on the hard disk. Every window goes through the popup protocol.

#include <cstdint>
#include <string_view>

#include "webagent/agent.h"
#include "webagent/item_actions.h"

namespace webagent {

// The download of the item's archive, then Update_Item_Run's unpack and install. 1 when the
// item was installed; sets a.down.download_failed when the download, the file or (after a
// download) the unpacked setup failed. hw_id is not used.
int Update_Item_DownRun(Agent& a, std::string_view id, std::string_view dev_type, std::string_view hw_id);

// The download window's captions for a one-item download.
void DownTmp_Captions_Load(Agent& a);

// Setup_From_Cd's run from the hard-disk copy alone (folder + setup path).
int Setup_From_Win(Agent& a, std::string_view setup_type, std::string_view folder, std::string_view setup_path,
                   std::string_view name, std::string_view option, std::string_view silent, std::string_view find,
                   std::string_view time_length);

}  // namespace webagent
