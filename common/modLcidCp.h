#pragma once
// Language and locale identifiers, the four-character language code that names the folders
// and files per language, the language name, and the character set of a locale.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Sys_Facts.h"
#include "forms/form.h"

namespace common {

int32_t Make_LangId(int32_t primary, int32_t sub_language);  // primary or (sub shifted left 10)
int32_t Primary_LangId(int32_t lang_id);                     // lang_id and 0x3FF
int32_t Sub_LangId(int32_t lang_id);                         // lang_id shifted right 10
int32_t Sort_Id(int32_t lcid);                               // (lcid and 0xFFFFF) shifted right 16
int32_t LangId_From_Lcid(int32_t lcid);                      // lcid and 0xFFFF
int32_t Make_Lcid(int32_t lang_id, int32_t sort_id);         // (sort shifted left 16) or lang_id

// a × 2^b as a 32-bit whole number (the bits above 32 are lost), and a shifted right by b
// bits (logically; 0 from 32 bits on). A negative b gives 0.
int32_t Shift_Left(int32_t a, int32_t b);
int32_t Shift_Right(int32_t a, int32_t b);

// Primary language and language id of the user default locale.
int32_t User_Primary_Lang();
int32_t User_LangId();

// The GDI character set of a locale (1033 follows the user's locale).
int32_t Charset_From_Lcid(int32_t lcid);

// "Korean" or "English" by the user default locale; sets Lang_Code (the code of the user
// default locale) and Ui_Lang (Ui_Lang_Code).
std::string Language_Info_Get(Sys_Facts& f);

// The language code of the system's default UI language.
std::string Ui_Lang_Code();

// Loads <install folder>image\kor\logo.jpg (Lang_Name "Korean") or image\eng\logo.jpg into
// the Picture of the form's image control Image1 (install folder ending with "\"); a missing
// file or control leaves the picture as it was.
void Logo_Image_Load(forms::Form& form, std::string_view Lang_Name, std::string_view install_folder);

// The language code of a language id ("0012", "0009", "0804", "K404", ...); the thread
// locale decides between "0404" and "K404".
std::string Lang_Code_Of(int32_t lang_id);

}  // namespace common
