#pragma once
// The per-item install steps of batchsetup's windows: the lookups of an item's source and
// the one-item install that the tray program's install runner also carries.

#include <string>
#include <string_view>

namespace setuptools {

class Batch_Program;
class Install_Window;
struct Web_Item;

// The item's downloaded file lies whole in its download folder.
bool Hdd_Item_Ready(Batch_Program& p, std::string_view id);
// The item's setup is on the CD or the hard-disk copy; fills the engine's local setup record.
bool Cd_Item_Ready(Batch_Program& p, std::string_view id);
// The catalogue entry runs a silent setup.
bool Silent_Item(Batch_Program& p, std::string_view id);

// Installs a downloaded item from its catalogue entry.
void Downloaded_Item_Install(Batch_Program& p, Install_Window& w, std::string_view id);
// Installs an item from the local setup record that Cd_Item_Ready filled.
void Local_Item_Install(Batch_Program& p, Install_Window& w, std::string_view id);
// Installs a web run's item from its record.
void Record_Item_Install(Batch_Program& p, Install_Window& w, const Web_Item& item);

// Ends the setup program started last (by its path) and the installer engine.
void Install_Setup_Kill(std::string_view last_setup);

// Shows the insert-CD prompt modally; its answer lands in the program's Dialog_Answer.
void Cd_Prompt_Ask(Batch_Program& p);

}  // namespace setuptools
