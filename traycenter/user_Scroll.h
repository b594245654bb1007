#pragma once
// Module user_Scroll: the checklist that the download and install list windows share. Which
// items are rows and in which order, what a row shows, and how rows and the headers of their
// update types are laid out in the window's white box, from a chosen top row down.

#include <string>
#include <string_view>
#include <vector>

namespace traycenter {

class Tray_Program;
class Check_List_Window;

// The checklist's values; one set for the program, as only one list window is open at a
// time.
struct Check_List_State {
  // Highest row index (0 also for an empty list); 1 when the list has a row, else 0.
  int List_Max = 0;
  int List_Filled = 0;
  // Highest group index and the first row of each group. A group per update type letter,
  // as many as the list holds.
  int Group_Max = 0;
  std::vector<int> Group_First_Row;
  // The ids that the prerequisite question offers to select or unselect, comma-separated.
  std::string Condition_Act_List;
};

// Layout of the box, in twips.
inline constexpr int kRowGap = 240;      // a row's separator to what follows
inline constexpr int kCaptionGap = 240;  // a header bar's top to its caption
inline constexpr int kHeaderGap = 120;   // a header bar's bottom to its first check box
inline constexpr int kDescGap = 45;      // a check box to its description
inline constexpr int kLineGap = 240;     // a description's bottom to its separator
inline constexpr int kTopRowGap = 120;   // a top row without a header
inline constexpr int kHiddenTop = -100;  // where rows above the top row are put

// Fills and lays out the whole list of the window.
void Check_List_Build(Tray_Program& p, Check_List_Window& f);
// The rows into the window's List1, ordered by type and id; each row's selection flag set.
// The number of rows minus one (-1 for none).
int Check_Items_Collect(Tray_Program& p, Check_List_Window& f);
// Title and description of row n.
void Check_Item_Add(Tray_Program& p, std::string_view listid, int n, Check_List_Window& f);
// Lays the list out again with row v at the top.
void Check_List_Scroll(Tray_Program& p, Check_List_Window& f, int v);
// filesrc of the item; "" when the item is missing.
std::string Item_Source_Get(Tray_Program& p, std::string_view listid);
// fileupchk of the item; "0" when the item or the value is missing.
std::string Item_Upgrade_Get(Tray_Program& p, std::string_view listid);

}  // namespace traycenter
