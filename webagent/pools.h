#pragma once
// The pools and live lists the list builders take their entries from: the driver and
// software pools of the product CD (html\pool\<kor|eng>\DRIVERpool.xml, softwarepool.xml)
// and the optional live lists of the install folder. Each lookup answers the XML text of one
// entry ("" when none qualifies or the file is missing) and, where it decides a location,
// leaves setup_found and setup_location ("HDD2", "HDD", "CD" or "") in the agent.
//
// A hardware id or key passed by reference is changed by the lookup: the id cut before its
// revision part, the comma part of a key that matched.

#include <string>
#include <string_view>

#include "webagent/agent.h"

namespace webagent {

std::string Driver_Pool_Path(const Agent& a);
std::string Software_Pool_Path(const Agent& a);

// The entry of the model's LIST whose DETECT equals the id; section OS_ + the OS code's
// first two characters.
std::string Pool_Driver_ById(Agent& a, std::string_view id);
// The entry of the model's LIST for a hardware id (containment, then a strict prefix pass).
std::string Pool_Driver_ByHwid(Agent& a, std::string& hardware_id);
// The entry of a live list (every DETECTS of the file) for a hardware id.
std::string Live_Driver_ByHwid(Agent& a, std::string& hardware_id, std::string_view file);
// The same match without section, language test or location: whether the file lists it.
std::string Live_Entry_ByHwid(Agent& a, std::string& hardware_id, std::string_view file);
// Software entries by key prefix (a key with commas is tried part by part); DESC filled
// from the localized texts when the entry has none.
std::string Pool_Software_ByHwid(Agent& a, std::string& key);
std::string Live_Software_ByHwid(Agent& a, std::string_view key, std::string_view file);

// The presence tests of the software offer rules: "ok" or "not found".
std::string Hwid_Present_Check(const Agent& a, std::string_view hardware_ids);
std::string Setup_Installed_Check(std::string_view install_test);

// The device elements of one type of the device list: the element, the second LAN for
// "WLAN", or <LIST> around several; "" when none.
std::string Lan_List_Get(std::string_view list_path, std::string_view device_type);

}  // namespace webagent
