#pragma once
// The install and removal of one item of the agent's lists: the driver update of one device
// through the device-install library, the removal of an old version (device, registry keys
// and uninstallers, restart), and the install of one catalogue item from its update folder
// or from the CD folders.

#include <cstdint>
#include <string>
#include <string_view>

#include "webagent/agent.h"

namespace webagent {

class frmWaitTmp;

// The longest one wait of an item's setup lasts (the setup itself, the unpack step, each
// process it names); afterwards the run goes on as if it had ended.
inline constexpr int64_t kItemWaitLimitMs = 30 * 60 * 1000;

// Installs the driver of the INF file for the present device with that hardware ID ("not
// found": nothing), then asks the restart question; a failure shows MSG 0. wait: the
// driver-update wait window that runs the install (its handle owns the library's windows,
// and the routine closes it as the answers say), or none. True when the driver was installed.
bool Device_Driver_Update(Agent& a, std::string_view hardware_id, std::string_view inf_path,
                          frmWaitTmp* wait = nullptr);

// Deletes one key below HKEY_LOCAL_MACHINE (a leaf key, as the registry deletes). A key that
// is empty or climbs with ".." is refused and logged.
void Reg_Key_Remove(std::string_view key);

// One kind of removal: "driver" (data: the entry's DETECT text) removes the present device
// and its INF file; "reg" (data: the DEL_SW text) deletes keys and runs uninstallers, each
// waited for in the setup watch window; "reboot" asks for a restart. The kind word is
// compared without regard to case; any other word does nothing after the first box.
void Old_Version_Remove(Agent& a, std::string_view kind, std::string_view data);

// The install of the list entry whose DETECT equals the detect text (doubled backslashes
// read as one, any case): the old version removed first as its DEL_SW asks, then, when P_no
// is not 0, the setup from the update folder (an OS entry with FILENAME) or from the CD
// folders. False when the list is missing, nothing matches, a removal word is unknown, or
// the setup did not install; true when P_no is 0 and the removal ran, or the item was
// installed. Reads job_type and full_setup_dir.
bool Catalog_Item_Install(Agent& a, std::string_view list_path, std::string_view detect_text, int16_t P_no);

// The item of the list of dev_type ("1" driver_g.xml, "2" software.xml, "3" w_update.xml)
// whose OS entry has this ID, installed from its update folder: the downloaded file run (it
// unpacks the setup), then the setup opened ("4"), run and waited for ("1"), or installed as
// a driver (any other type). 1 when the item was installed (the setup ended with code 0, the
// driver was installed, the document was opened), else 0.
int Update_Item_Run(Agent& a, std::string_view id, std::string_view dev_type);

// A setup of the CD folders: folder + setup path, else the full setup folder, else the setup
// folder; opened ("4"), installed as a driver through the wait window (an INF file), or run
// and waited for. name: the entry's NAME, by which its DETECT is found in driver_g.xml.
// 1 when it installed, else 0.
int Setup_From_Cd(Agent& a, std::string_view setup_type, std::string_view folder, std::string_view setup_path,
                  std::string_view name, std::string_view option, std::string_view silent, std::string_view find,
                  std::string_view time_length);

}  // namespace webagent
