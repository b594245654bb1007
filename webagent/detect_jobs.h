#pragma once
// The detection jobs of the web agent and their steps: job 1 builds driver_g.xml, job 2
// software.xml, job 3 w_update.xml, job 4 sysinfo.xml, each in the install folder; the
// catalogue merges then bring the server catalogue's updates into the first three.

#include <string>
#include <string_view>

#include "webagent/agent.h"

namespace webagent {

// Job 2: header, the model's software of swlist.xml found in the software pool.
void Software_List_Build(Agent& a);
void Software_Entries_Add(Agent& a);
// The software of the optional livesoftware.xml not yet in software.xml.
void Live_Software_Merge(Agent& a);

// Job 3: header and the hotfixes of html\pool\<lang>\xpup_update.xml that fit.
void WinUpdate_List_Build(Agent& a);
void XpSupp_Entries_Add(Agent& a);

// Job 1: header, then the model's drivers, the live drivers and the server's updates.
void Driver_List_Build(Agent& a);
void Model_Driver_List_Make(Agent& a);
void Live_Driver_List_Make(Agent& a);

// The catalogue merges of up_temp.xml into the three lists.
void Driver_Web_Merge(Agent& a);
void Software_Web_Merge(Agent& a);
void WinUpdate_Web_Merge(Agent& a);

// Job 4: the system information file.
void Sysinfo_Xml_Write(Agent& a);

// The size text of a download: KB below and at 1048576 bytes, MB above, two decimals at most
// (halves to the even digit), no trailing zeros; "" for a size that is not a whole number.
std::string Size_Text(std::string_view file_size);

// The four header elements of a list: OS, LANG, IMGLANG, INST_PATH.
void List_Header_Add(Agent& a, std::string_view lang, std::string_view img_lang);

// The elements of the list's hard-disk copy of the localized texts.
void Loc_Strings_Refresh(const Agent& a, std::string_view list_lang);

}  // namespace webagent
