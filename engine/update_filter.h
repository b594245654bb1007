#pragma once
// The applicability filter: reduces the model's catalogue up_temp.xml to the applicable
// list up_down.xml, the records that fit this machine's Windows, language, model, system and
// computer type, whose device or software is present and older than the update (or equal,
// when the record allows a re-install), whose before-condition holds, and of which at most
// one record per device, software or hotfix survives.

#include <pugixml.hpp>

#include <string>

namespace engine {

struct Engine;

// Builds the list as up_down_tmp.xml and gives it the name up_down.xml at the end; true when
// up_down.xml was replaced. A failure of the run as a whole (the files cannot be written)
// leaves up_down.xml as it was. A missing or unreadable catalogue holds no record and gives
// an empty list. A record whose before-condition cannot be evaluated (a malformed join or
// range) is left out; the other records are filtered as usual.
bool Update_List_Filter(Engine& e);

// The base and system tests of one catalogue record: its OS, language (the display or the
// user language by the record's language rule), model, computer type and system id fit this
// machine.
bool Update_Record_Fits(const Engine& e, const pugi::xml_node& rec);

// Whether one catalogue record applies to this machine by the driver, software or
// Windows-update rules (base and system tests not included). For a driver, key receives the
// upper-cased text that tied it to the device that made it applicable.
bool Update_Record_Applies(const Engine& e, const pugi::xml_node& rec, std::string* key = nullptr);

}  // namespace engine
