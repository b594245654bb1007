#pragma once
// Our pages live in the install folder's html\ folder, and only they may create and call the
// update center's objects (the object host refuses every other document). Every program that
// loads a page, and every library that shows pages of its own, sets the root from the install
// folder before its first page.

#include <string>
#include <string_view>

namespace common {

// Sets the object host's page root to <inst_path>html\ (a missing trailing backslash is
// supplied) and gives it; an empty install folder allows no page at all.
std::string set_install_page_root(std::string_view inst_path);

}  // namespace common
