#pragma once
// Probes that measure what is installed on this machine: registry keys and values named by
// a full registry path, files and their versions and dates, and the expansion of the path
// tokens of an install condition.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Engine;

// Text of the REG_SZ value at a value path (root name, key parts, value name; an empty last
// part names the key's default value), up to its first NUL, untrimmed. "0" when the root is
// none of the seven root names, the key or the value is missing, or the value is not REG_SZ.
std::string Reg_Value_Read(std::string_view value_path);

// Whether the key at a key path (root name and key parts) opens. A path whose first part is
// no root name names no key: false.
bool Reg_Key_Exists(std::string_view key_path);

// The FileVersion string of the file's version resource, in its first translation, without
// characters below 32 (any note after the numbers kept); "" when the resource has no such
// string; "0" when the file is missing or has no resource.
std::string File_Version_Get(std::string_view path);

// The fixed file version as four numbers joined by dots; "0" when the file has none.
std::string File_Fixed_Version_Get(std::string_view path);

// The file's last-write time as "yyyymmddhhmm"; "0" when the file is missing.
std::string File_Date_Get(std::string_view path);

// The file path that the parts of an install value name: the base folder of the path token
// (first part, trimmed, without regard to case) followed by the relative path (second part)
// unchanged. The "%reg%" token takes its base from the registry value at reg_part (the third
// part for "find", the fourth for "ver" and "date"). A token that is none of the seven gives
// "". list_id serves "%downpath%".
std::string Path_Token_Expand(const Engine& e, std::string_view list_id, const std::vector<std::string>& parts,
                              size_t reg_part);

// The file path of an install value of the file kind, for the words "find", "ver" or "date"
// of the install string (compared trimmed, without regard to case); "" for any other word.
std::string Install_File_Path(const Engine& e, std::string_view list_id, std::string_view word,
                              std::string_view install_value);

// Comma parts of a text, as split by the install forms.
std::vector<std::string> Comma_Parts(std::string_view text);

}  // namespace engine
