#pragma once
// Lookups of an item's setup in the local detection lists (driver_g.xml, software.xml,
// w_update.xml) and in the per-language pools (html\pool\kor|eng\DRIVERpool.xml,
// softwarepool.xml). A successful lookup fills the engine's Local_Setup_Record.

#include <string>
#include <string_view>

#include "engine/update_data.h"

namespace engine {

struct Engine;

// Whether the local lists name the item and its setup file exists. Modes: "" the full-setup
// folder, matched by the id's third part; "1" the setup folder, third part; "3" the
// full-setup folder, matched by NAME against the id's first part. A CD list id is always
// matched by NAME.
bool Local_Item_Find(Engine& e, std::string_view id, std::string_view mode);

// The modes of the pool lookup.
enum class Pool_Mode {
  Download,           // true with the record filled when the pool has a setup for this OS and
  File_Source,        // model not older than the item (the download run asks; the file sources)
  No_Newer,           // true when the pool holds no newer setup (also when it does not list it)
  Install_Condition,  // fills the pool entry's version and install condition; answers false
};

// The pool lookup by mode. Windows updates are answered by Detect_Item_Check.
bool Pool_Item_Find(Engine& e, Item_List items, std::string_view detect, std::string_view type,
                    std::string_view version, Pool_Mode mode);

// Whether the first item of the item list whose detect equals the text (any case) is found
// in the local lists, in the full-setup folder or else the setup folder.
bool Detect_Item_Check(Engine& e, Item_List items, std::string_view detect);

// The folder of the pools for the user's language, below the install folder.
std::string Pool_Folder(const Engine& e);

// The per-OS section of a pool entry for an OS code: OS_2K, OS_LH32, OS_LH64, OS_XP64 or OS_XP.
std::string Pool_Os_Section(std::string_view os_code);

}  // namespace engine
