#pragma once
// The tray program's entry and the item-list operations of its start sequence and
// dispatcher.

#include <string_view>

namespace traycenter {

class Tray_Program;

// The process entry: the single-instance rule, the folders, names and language, then the
// option dialog alone ("-opt") or the hidden main window; may end the program.
void Main(Tray_Program& p, std::string_view command_line);

// Always succeeds: the display needs no set-up of its common controls.
bool Common_Controls_Init();

// downselect and setupselect "1", curselect "0" (mode "0") or "1", on every item with an id.
void Item_Select_Reset(Tray_Program& p, std::string_view mode);
// curselect "0" on every item with an id.
void CurSelect_Reset(Tray_Program& p);
// curselect "1" on every item with an id whose downselect is "1".
void Down_Select_Reset(Tray_Program& p);

// Marks the items whose setup ran as installed and records them in the history: only items
// whose install now tests as done (an item without an install test counts as done).
void Installed_Items_Mark(Tray_Program& p);

// Whether the catalogue entry of the id applies to this machine's devices (S and W always).
bool Device_Item_Match(Tray_Program& p, std::string_view list_id);

}  // namespace traycenter
