#pragma once
// Registry access shared by every program: typed reads and writes of one value, key creation
// and deletion, value deletion and subkey enumeration, each one self-contained call on a root
// (or, for enumeration, an open key) and a subkey path such as
// "SOFTWARE\Microsoft\Updates\Windows XP\SP3" (no leading backslash; value name "" is the
// key's default value). Texts are UTF-8 here and the machine's ANSI code page in the registry.
//
// Every open of an existing key asks for kRegOpenRights, also for a read, and when that fails
// tries exactly once more with kRegRetryRights (both view flags: on a 64-bit machine the
// view our 32-bit programs do not see by default). So a standard user, who may not open keys
// of HKEY_LOCAL_MACHINE for writing, reads them as missing. Every key opened is closed before
// the routine returns. No routine reports an error: reads give "" or 0 for anything missing,
// writes and deletions fail silently.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace common {

using plat::HKey;

// KEY_READ | KEY_WRITE | KEY_CREATE_LINK, and the same with KEY_WOW64_32KEY | KEY_WOW64_64KEY.
constexpr uint32_t kRegOpenRights = 0x2003F;
constexpr uint32_t kRegRetryRights = 0x2033F;

// The open of an existing key that the routines use: kRegOpenRights, then once more with
// kRegRetryRights. Gives the result of the last open; key is 0 when both failed. The caller
// closes the key (plat::reg_close_key).
long Reg_Key_Open(HKey root, std::string_view subkey, HKey& key);

// A REG_SZ value up to its first NUL; "" when missing, of another type or unreadable.
std::string Reg_Sz_Read(HKey root, std::string_view subkey, std::string_view value_name);

// A REG_SZ or REG_EXPAND_SZ value (not expanded) up to its first NUL; "" when missing, of
// another type or unreadable.
std::string Reg_String_Read(HKey root, std::string_view subkey, std::string_view value_name);

// A REG_DWORD value; kRegDwordMissing when missing, of another type or unreadable (a stored
// 99 reads the same).
inline constexpr int32_t kRegDwordMissing = 99;
int32_t Reg_Dword_Read(HKey root, std::string_view subkey, std::string_view value_name);

// A REG_MULTI_SZ value with every NUL turned into a blank ("a", "b" read as "a b  ").
std::string Reg_MultiSz_Read(HKey root, std::string_view subkey, std::string_view value_name);

// A REG_DWORD value; 0 when missing, of another type or longer than 4 bytes.
int32_t Reg_Long_Read(HKey root, std::string_view subkey, std::string_view value_name);

// The first 4 bytes of a REG_BINARY value as a number; 0 when missing, of another type or
// longer than 4 bytes.
int32_t Reg_Binary_Read(HKey root, std::string_view subkey, std::string_view value_name);

// Creates or opens the key (plain create: default rights and view) and sets a REG_SZ value:
// the ANSI text and its NUL, however many bytes the text takes.
void Reg_Sz_Write(HKey root, std::string_view subkey, std::string_view value_name, std::string_view text);

// As Reg_Sz_Write for REG_MULTI_SZ, storing the text's ANSI bytes exactly as given: the
// caller supplies the NUL after each string and the closing NUL.
void Reg_MultiSz_Write(HKey root, std::string_view subkey, std::string_view value_name, std::string_view text);

// A 4-byte REG_DWORD / REG_BINARY value.
void Reg_Long_Write(HKey root, std::string_view subkey, std::string_view value_name, int32_t value);
void Reg_Binary_Write(HKey root, std::string_view subkey, std::string_view value_name, int32_t value);

// Creates (or opens) the key and closes it.
void Reg_Key_Create(HKey root, std::string_view subkey);

// Deletes the key with the plain deletion (default view, no retry); a key with subkeys stays.
void Reg_Key_Del(HKey root, std::string_view subkey);

// Opens the key (with the retry) and deletes the value.
void Reg_Value_Del(HKey root, std::string_view subkey, std::string_view value_name);

// The index-th subkey name of an open key (or root) into name; the platform's result, 0 for
// success: callers count from 0 until it is not 0.
long Reg_Key_Enum(HKey key, long index, std::string& name);

// The text before its first NUL: all of it when it holds none (Null_Cut), the empty text
// when it holds none (Before_Null).
std::string Null_Cut(std::string_view text);
std::string Before_Null(std::string_view text);

}  // namespace common
