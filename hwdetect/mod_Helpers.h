#pragma once
// The scan's small routines: list matching, language folder, file and INI helpers, the text
// document, the Windows edition, the Unicode test, and the variants of the shared routines
// that the scan carries (settings and INI reads, OS code, registry text read and write).

#include <string>
#include <string_view>

#include "hwdetect/Hw_Scan.h"

namespace hwdetect {

// The leading decimal number of a text; an empty or non-numeric text gives 0.
long Val_Of(std::string_view text);

bool List_Match_Check(std::string_view text, std::string_view list, int length);

// Sets s.Lang_Folder from a language number: 9 "eng", 18 "kor", else (and empty) "etc".
void Lang_Folder_Name(Hw_Scan& s, std::string_view number);

bool File_Open_Check(std::string_view path);
void Ini_File_Write(std::string_view section, std::string_view key, std::string_view value, std::string_view path);
void Text_Xml_Load(Hw_Scan& s, std::string_view path);
std::string Text_Xml_Read(const Hw_Scan& s, std::string_view name, std::string_view number);
void OS_Edition_Get(Hw_Scan& s);
bool Unicode_Text_Check(std::string_view text);

// The read buffer of the INI readers (128 characters).
constexpr size_t kIniReadBuffer = 128;

std::string Ini_File_Read(std::string_view section, std::string_view key, std::string_view path);
std::string Center_Ini_Read(const Hw_Scan& s, std::string_view section, std::string_view key);
void Center_Ini_Write(const Hw_Scan& s, std::string_view section, std::string_view key, std::string_view value);

// The OS code with the edition of OS_Edition_Get; "Windows LH" gives "LH" and the service
// pack part.
std::string Os_Short_Code(Hw_Scan& s);

// A text value of HKEY_LOCAL_MACHINE (REG_SZ or REG_EXPAND_SZ, cut at its first NUL), or "".
std::string Reg_String_Read(std::string_view subkey, std::string_view value_name);
// Sets a REG_SZ value of HKEY_LOCAL_MACHINE, creating the key when missing.
void Reg_Sz_Write(std::string_view subkey, std::string_view value_name, std::string_view text);

}  // namespace hwdetect
