#pragma once
// Names that come from catalogues, lists and the CD and become parts of paths are taken only
// when they cannot leave the folder they are joined to; anything else is treated like a
// missing file by the callers.

#include <string_view>

namespace engine {

// One path component: not empty, not "." or "..", without a separator, drive colon,
// wildcard, quote or control character.
bool Plain_Name_Ok(std::string_view name);

// A path below a folder: components separated by "\" (or "/"), each a plain name; empty
// components (a doubled or leading separator) are allowed since they add no level.
bool Relative_Path_Ok(std::string_view path);

}  // namespace engine
