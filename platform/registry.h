#pragma once
// The machine's registry, with the Windows rules the programs rely on.
//
// Storage: one text file per hive in <machine>/registry/ (HKEY_LOCAL_MACHINE.txt,
// HKEY_CURRENT_USER.txt, HKEY_USERS.txt, HKEY_DYN_DATA.txt, HKEY_PERFORMANCE_DATA.txt),
// in the format of reg_import below, one "[full key path]" section per key. Every change
// locks the hive file across processes and replaces it atomically; readers never see a
// half-written hive. A missing file is an empty hive.
//
// Roots: the predefined handles below. HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes
// and HKEY_CURRENT_CONFIG is HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Hardware Profiles\Current;
// the other roots are hives of their own.
//
// Names: key and value names are UTF-8, matched without regard to (ASCII) case and stored
// with the case they were created with. Subkeys enumerate in the order of their upper-cased
// names, as on Windows. A subkey path has no leading backslash; a trailing one is ignored.
// A key name holds printable characters only: a path with a control character in a name is
// refused with ERROR_BAD_PATHNAME, so no name can reach into the hive file's key lines.
//
// Data: values are raw bytes with a type. Text values hold the machine's ANSI code page
// (platform/ansi.h): a REG_SZ written by a program is its ANSI bytes and a terminating NUL,
// and sizes are byte counts of that form.
//
// Facts read from machine.ini:
//   [system] bits   32 (default) or 64. On a 64-bit machine HKEY_LOCAL_MACHINE\SOFTWARE has
//                   two views. Our programs are 32-bit programs: by default they see the
//                   32-bit view, whose keys are stored under
//                   HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node (SOFTWARE itself maps to Wow6432Node; SOFTWARE\Classes and
//                   SOFTWARE\Wow6432Node are the same in both views). KEY_WOW64_64KEY and
//                   KEY_WOW64_32KEY pick a view for one open or create; both flags at once
//                   pick the view other than the one the handle (or the process) has, which
//                   for our programs is the 64-bit view. A key opened in a view keeps it for
//                   what is opened below it. HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node is
//                   always there, as on a 64-bit Windows. On a 32-bit machine there is one
//                   view and the flags are ignored.
//   [user] admin    1 (default) for an administrator, 0 for a standard user. A standard user
//                   may read everything but may not change keys of HKEY_LOCAL_MACHINE (with
//                   HKEY_CLASSES_ROOT and HKEY_CURRENT_CONFIG): an open of such a key that
//                   asks for any write right (e.g. 0x2003F, KEY_READ | KEY_WRITE |
//                   KEY_CREATE_LINK) fails with ERROR_ACCESS_DENIED, and so do creating,
//                   setting and deleting there. A process started as an administrator
//                   (environment NCU_ELEVATED=1, inherited by its children) has the
//                   administrator's rights whatever this says.
//
// Results: ERROR_SUCCESS (0) or a Windows error code (platform/winerror.h): missing key or
// value ERROR_FILE_NOT_FOUND, rights ERROR_ACCESS_DENIED, unknown handle ERROR_INVALID_HANDLE,
// bad path ERROR_BAD_PATHNAME, a key deleted while open ERROR_KEY_DELETED, a hive that could
// not be saved ERROR_CANTWRITE.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/winerror.h"

namespace plat {

// A key handle: one of the predefined roots or a key opened by this process.
using HKey = uint32_t;

constexpr HKey HKEY_CLASSES_ROOT = 0x80000000;
constexpr HKey HKEY_CURRENT_USER = 0x80000001;
constexpr HKey HKEY_LOCAL_MACHINE = 0x80000002;
constexpr HKey HKEY_USERS = 0x80000003;
constexpr HKey HKEY_PERFORMANCE_DATA = 0x80000004;
constexpr HKey HKEY_CURRENT_CONFIG = 0x80000005;
constexpr HKey HKEY_DYN_DATA = 0x80000006;

constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_MULTI_SZ = 7;

// Access rights and view flags of an open.
constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr uint32_t KEY_SET_VALUE = 0x0002;
constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr uint32_t KEY_NOTIFY = 0x0010;
constexpr uint32_t KEY_CREATE_LINK = 0x0020;
constexpr uint32_t KEY_WOW64_64KEY = 0x0100;
constexpr uint32_t KEY_WOW64_32KEY = 0x0200;
constexpr uint32_t DELETE = 0x00010000;
constexpr uint32_t READ_CONTROL = 0x00020000;
constexpr uint32_t WRITE_DAC = 0x00040000;
constexpr uint32_t WRITE_OWNER = 0x00080000;
constexpr uint32_t KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr uint32_t KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr uint32_t KEY_ALL_ACCESS = 0x000F003F;
// Whatever the user may have on the key (what a plain create asks for).
constexpr uint32_t MAXIMUM_ALLOWED = 0x02000000;

// RegOpenKeyEx: opens an existing key below key with the rights and view of sam. An empty
// subkey opens key itself again. result is 0 unless the open succeeds.
long reg_open_key(HKey key, std::string_view subkey, uint32_t sam, HKey& result);

// RegCreateKey / RegCreateKeyEx: opens the key, creating it and every missing key above it.
// The plain call asks for MAXIMUM_ALLOWED in the handle's view. Creating needs
// KEY_CREATE_SUB_KEY on key and the user's right to change the hive; opening an existing
// key does not. result is 0 unless the call succeeds.
long reg_create_key(HKey key, std::string_view subkey, HKey& result, uint32_t sam = MAXIMUM_ALLOWED);

// RegQueryValueEx of a value (the empty name is the key's default value). type and size,
// when given, receive the type and the data size in bytes. Without data only those are
// filled. With data, *size is the buffer's size in bytes: when the data does not fit the
// result is ERROR_MORE_DATA, *size the size needed and the buffer untouched. Needs
// KEY_QUERY_VALUE.
long reg_query_value(HKey key, std::string_view name, uint32_t* type, char* data, uint32_t* size);

// RegSetValueEx: sets the value to the bytes with the type, adding it after the key's
// other values when new. Needs KEY_SET_VALUE.
long reg_set_value(HKey key, std::string_view name, uint32_t type, std::string_view data);

// RegDeleteKey: deletes a key below key, in key's view. A key that has subkeys is not
// deleted (ERROR_ACCESS_DENIED), as on Windows; the caller deletes the subkeys first.
// Handles still open on a deleted key give ERROR_KEY_DELETED.
long reg_delete_key(HKey key, std::string_view subkey);

// RegDeleteValue. Needs KEY_SET_VALUE.
long reg_delete_value(HKey key, std::string_view name);

// RegEnumKey: the name of the index-th subkey (from 0, in the stable order above);
// ERROR_NO_MORE_ITEMS past the last. Needs KEY_ENUMERATE_SUB_KEYS.
long reg_enum_key(HKey key, uint32_t index, std::string& name);

// RegCloseKey. Closing a predefined root does nothing.
long reg_close_key(HKey key);

// The predefined root of a full root name ("HKEY_LOCAL_MACHINE", any case).
std::optional<HKey> reg_root_by_name(std::string_view name);

// Seeds keys from a text (fixtures of tests, the machine tool). Sections name a key by its
// full path, and each line below sets a value of it:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Norvik\Update]
//   @="default value"                      REG_SZ (the text in UTF-8, stored in ANSI)
//   "Version"="5.1.2600"                   REG_SZ
//   "Path"=expand:"%SystemRoot%\\x"        REG_EXPAND_SZ
//   "HardwareID"=multi:"a","b"             REG_MULTI_SZ (each string, then one more NUL)
//   "Type"=dword:00000005                  REG_DWORD (hex)
//   "Data"=hex:01,02,ff                    REG_BINARY
//   "Other"=hex(b):00,00                   any type (hex) with raw bytes
//
// Inside quotes \\ is a backslash, \" a quote and \xHH a byte. Blank lines and lines
// starting with ';' are ignored. Keys are created with every key above them. Paths are
// taken literally: no view redirection (the 32-bit view of a 64-bit machine is written as
// HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\...) and no access check. A text with an error
// changes nothing: false, and *error (when given) says which line.
bool reg_import(std::string_view text, std::string* error = nullptr);

// The key and everything below it in the form of reg_import (literal path); empty when the
// key does not exist.
std::string reg_export(std::string_view key_path);

}  // namespace plat
