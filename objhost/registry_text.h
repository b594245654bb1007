#pragma once
// Text values below HKEY_CLASSES_ROOT, as registration writes and creation reads them.

#include <optional>
#include <string>
#include <string_view>

namespace objhost {

// Creates the key (and those above it) and sets a text value ("" is the default value);
// false when the user may not change HKEY_CLASSES_ROOT.
bool hkcr_write(std::string_view key, std::string_view name, std::string_view text);
// A text value; nothing when the key or value is missing or not a text.
std::optional<std::string> hkcr_read(std::string_view key, std::string_view name);
// Deletes a key and everything below it; true when it is gone (or was never there).
bool hkcr_delete_tree(std::string_view key);

}  // namespace objhost
