#pragma once
// The list operations of the urgent window: the selection flags of the urgent items and of
// the other pending items, and the file size of an urgent item.

#include <cstdint>
#include <string_view>

namespace traycenter {

class Tray_Program;
class frmPri;

// downselect, curselect and setupselect "0" on every pending item of the window's List2.
void Pri_Others_Unselect(Tray_Program& p, frmPri& f);

// The three flags "1": mode "1" on the urgent items (List1), any other mode on every
// pending item (List2). Ids the item list does not hold are passed over.
void Pri_Items_Select(Tray_Program& p, frmPri& f, std::string_view mode);

// up_filesize of the id's catalogue entry; 0 when there is none or it is not a count.
int64_t Pri_Size_Get(Tray_Program& p, std::string_view id);

}  // namespace traycenter
