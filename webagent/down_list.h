#pragma once
// The download page's data: html\down\d_list.xml, one `list` element per catalogue record
// whose install file lies complete in update\<id>\, rebuilt at every call; and
// html\down\down_used.xml, the user's marks (`notused`), one `user_update` element per update
// ever listed, kept across rebuilds. Both files are replaced atomically.

#include <cstdint>
#include <string>
#include <string_view>

#include "webagent/agent.h"

namespace webagent {

// The two files below the install folder.
inline constexpr std::string_view kDownListFile = "html\\down\\d_list.xml";
inline constexpr std::string_view kDownUsedFile = "html\\down\\down_used.xml";

// What the download-list class does before the build: down_used.xml made with an empty root
// when it is missing, d_list.xml written afresh with an empty root, then Down_List_Make.
// inst_dir must be set.
void Make_DownList(Agent& a);

// Fills d_list.xml (which must hold its root) from up_temp.xml and adds the updates listed for
// the first time to down_used.xml. Writes neither file when d_list.xml holds no root.
void Down_List_Make(const Agent& a);

// The mark stored in down_used.xml for the update, "0" when none is stored.
std::string Down_Used_Check(const Agent& a, std::string_view up_listid);

// "1" when the list of the update's type (D driver_g.xml, S software.xml) holds an OS entry
// with this ID, else "0".
std::string Os_Entry_ById(const Agent& a, std::string_view up_listid, std::string_view up_type);

// Records the user's mark sw for a listed update in d_list.xml (sw 1 also clears `used`)
// and in its down_used.xml entry. Nothing changes when d_list.xml does not list the update.
void Down_Select_Mark(const Agent& a, std::string_view up_listid, int16_t sw);

}  // namespace webagent
