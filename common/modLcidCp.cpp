/*
 * Takes language and locale identifiers apart and maps them to font charsets, language codes and
 * the logo picture. The field helpers rest on the two shift functions, and Language_Info_Get
 * combines the user's language with the system's interface language.
 */
#include "common/modLcidCp.h"

#include <algorithm>
#include <cstdio>

#include "forms/controls.h"
#include "platform/sysinfo.h"

namespace common {

// Primary 18 with sublanguage 1 gives 18 | 1024 = 1042; Primary_LangId and Sub_LangId split it
// again.
int32_t Make_LangId(int32_t primary, int32_t sub_language) { return primary | Shift_Left(sub_language, 10); }

int32_t Primary_LangId(int32_t lang_id) { return lang_id & 0x3FF; }

int32_t Sub_LangId(int32_t lang_id) { return Shift_Right(lang_id, 10); }

// The mask keeps 20 bits, so the sort ID is 0 to 15.
int32_t Sort_Id(int32_t lcid) { return Shift_Right(lcid & 0xFFFFF, 16); }

int32_t LangId_From_Lcid(int32_t lcid) { return lcid & 0xFFFF; }

int32_t Make_Lcid(int32_t lang_id, int32_t sort_id) { return Shift_Left(sort_id & 0xFFFF, 16) | (lang_id & 0xFFFF); }

int32_t Shift_Left(int32_t a, int32_t b) {
  if (b < 0 || b > 31) return 0;
  // Shifting as unsigned avoids trouble with the sign bit.
  return static_cast<int32_t>(static_cast<uint32_t>(a) << b);
}

int32_t Shift_Right(int32_t a, int32_t b) {
  if (b < 0 || b > 31) return 0;
  // The unsigned shift fills with zeros: -1 shifted by 28 gives 15, not -1.
  return static_cast<int32_t>(static_cast<uint32_t>(a) >> b);
}

int32_t User_Primary_Lang() { return Primary_LangId(User_LangId()); }

int32_t User_LangId() { return plat::user_default_langid(); }

int32_t Charset_From_Lcid(int32_t lcid) {
  int32_t id = LangId_From_Lcid(lcid);
  // US English stands for the user's own default: 1033 on a machine set to 1042 gives charset 129.
  if (id == 1033) id = User_LangId();
  struct Row {
    std::initializer_list<int32_t> ids;
    int32_t charset;
  };
  static const Row rows[] = {
      {{1078, 1030, 1031, 2055, 1033, 2057, 3081, 1034, 1035, 1036, 3084, 1040,
        1043, 19,   1044, 2068, 1046, 2070, 1053, 1027, 1069, 1039, 1086},
       0},
      {{1061, 1062, 1063}, 186},
      {{1025}, 178},
      {{1037}, 177},
      {{1049, 1059, 1026, 3098, 1058}, 204},
      {{1029, 1038, 1045, 1050, 1071, 1048, 2074, 1051, 1060}, 238},
      {{1055}, 162},
      {{1032}, 161},
      {{1041}, 128},
      {{1042}, 129},
      {{2052}, 134},
      {{1028}, 136},
      {{1066}, 163},
      {{1024}, 1},
  };
  for (const auto& r : rows)
    if (std::find(r.ids.begin(), r.ids.end(), id) != r.ids.end()) return r.charset;
  // An unlisted language gets 0, the same as the first row.
  return 0;
}

std::string Lang_Code_Of(int32_t lang_id) {
  switch (Primary_LangId(lang_id)) {
    case 4:
      if (lang_id == 2052) return "0804";
      // Language 1028 gives "K404" only when the thread locale has sublanguage 3, as 3076 does
      // (3076 >> 10 = 3).
      if (lang_id == 1028 && Sub_LangId(LangId_From_Lcid(static_cast<int32_t>(plat::thread_locale()))) == 3)
        return "K404";
      return "0404";
    case 22: return lang_id == 2070 ? "0816" : "0416";
    case 1:
    case 5:
    case 6:
    case 7:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 18:
    case 20:
    case 21:
    case 25:
    case 29:
    case 31: {
      char buf[8];
      // Only the primary language is printed: 1036 has primary 12 and gives "000C".
      std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(Primary_LangId(lang_id)));
      return buf;
    }
    // English and every primary language without a case end here, for example 1058 with primary
    // 34.
    default: return "0009";
  }
}

std::string Ui_Lang_Code() { return Lang_Code_Of(plat::system_default_ui_language()); }

std::string Language_Info_Get(Sys_Facts& f) {
  const int32_t id = User_LangId();
  f.Lang_Code = Lang_Code_Of(id);
  // The name follows the user's language while Ui_Lang follows the system's, so the two can
  // differ.
  const std::string name = Primary_LangId(id) == 18 ? "Korean" : "English";
  f.Ui_Lang = Ui_Lang_Code();
  return name;
}

void Logo_Image_Load(forms::Form& form, std::string_view Lang_Name, std::string_view install_folder) {
  auto* image = dynamic_cast<forms::Image*>(form.Controls("Image1"));
  if (!image) return;
  // The folder is joined as it stands and must end with a backslash.
  const std::string path = std::string(install_folder) +
                           (Lang_Name == "Korean" ? "image\\kor\\logo.jpg" : "image\\eng\\logo.jpg");
  forms::Picture pic = forms::LoadPicture(path);
  // A picture that did not load leaves the current one in place.
  if (pic) image->Picture = pic;
}

}  // namespace common
