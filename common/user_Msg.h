#pragma once
// Texts shown by the programs, from the text table msg_lang.xml of the program folder: one
// element per language ("korean", "english"), holding one element per message key.

#include <string>
#include <string_view>

namespace common {

// "korean" when the user default locale id is 1042, else "english".
std::string Lang_Node_Get();

// The text of the key in the user's language. The table is read anew at every lookup, so a
// changed table counts at once; the empty text when the table, the language or the key is
// missing, or the key is not an element name.
std::string Lang_Msg_Get(std::string_view key);

}  // namespace common
