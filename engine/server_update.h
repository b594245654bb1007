#pragma once
// The update catalogue of this machine's model, fetched from the update server as a cabinet
// per language, expanded into up_temp.xml, merged with the display-language catalogue when
// that language differs from the user's, completed with the local lists and filtered into
// the applicable list.

#include <string_view>

#include "common/modinternet.h"
#include "platform/net.h"

namespace engine {

struct Engine;

// The fetch, then the new-item check, whatever the fetch achieved.
void Server_Update_Check(Engine& e, const common::Server_State& server, plat::InetTransfer& Inet1);

// The fetch: its effects are the data files and [userinfo] getsrv.
void Server_List_Download(Engine& e, const common::Server_State& server, plat::InetTransfer& Inet1);

// Removes from a catalogue every record of the display-language catalogue, and saves it.
void DevLang_Items_Remove(std::string_view path);

// Appends to the first catalogue every display-language record of the second, and saves it.
void DevLang_Items_Append(std::string_view first, std::string_view second);

}  // namespace engine
