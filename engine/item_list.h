#pragma once
// The tray program's item list up_list_1.xml: new items for new applicable updates, the
// download flags kept in step with the files on disk, stale items removed, and the install
// history up_his.xml.

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace engine {

struct Engine;

// The first item element below the node whose id equals the id exactly (the lookup
// "//item [@id='id']"); empty when there is none.
pugi::xml_node Item_Record_Find(const pugi::xml_node& doc, std::string_view id);

}  // namespace engine
