#pragma once
// The update catalogue of this machine's model, fetched from the update server as a cabinet
// per language, expanded into up_temp.xml, merged with the display-language catalogue when
// that language differs from the user's, completed with the local lists and filtered into
// the applicable list.

#include <functional>
#include <string_view>

#include "common/modinternet.h"
#include "platform/net.h"

namespace engine {

struct Engine;

// The tray program's fetch, then the new-item check of its item list, whatever the fetch
// achieved.
void Server_Update_Check(Engine& e, const common::Server_State& server, plat::InetTransfer& Inet1);

// The fetch: its effects are the data files and [userinfo] getsrv.
void Server_List_Download(Engine& e, const common::Server_State& server, plat::InetTransfer& Inet1);

// The fetch of the model's catalogue as every fetching program does it: the user-language
// cabinet fetched and expanded, its catalogue checked and made up_temp.xml, then the
// display-language cabinet merged in when that language differs. A failed fetch or a
// catalogue that does not parse leaves up_temp.xml as it was; only the second leaves
// temporary files to remove. messages, when given, runs where the caller lets pending window
// messages run.
enum class Catalogue_Result { Not_Fetched, Unreadable, Replaced };
Catalogue_Result Catalogue_Download(Engine& e, const common::Server_State& server, plat::InetTransfer& Inet1,
                                    const std::function<void()>& messages = {});

// Deletes what a catalogue fetch leaves behind: the cabinets, the expanded files and the
// display-language catalogue.
void Catalogue_Temp_Remove(const Engine& e);

// Removes from a catalogue every record of the display-language catalogue, and saves it.
void DevLang_Items_Remove(std::string_view path);

// Appends to the first catalogue every display-language record of the second, and saves it.
void DevLang_Items_Append(std::string_view first, std::string_view second);

}  // namespace engine
