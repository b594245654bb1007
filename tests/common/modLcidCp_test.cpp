/*
 * Splits locale numbers into their bit fields, then turns them into language codes, charset
 * numbers and a logo picture. The language and charset tests write locale facts into a TempMachine
 * before each call, because the functions under test read the user, thread and UI locale from
 * there. Language_Info_Get returns the language name and puts the codes into Sys_Facts; the names
 * it returns, Korean and English, are the ones Logo_Image_Load uses to pick a picture.
 */
#include "common/modLcidCp.h"

#include <gtest/gtest.h>

#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

// A language id keeps the primary language in its low 10 bits and the sub-language above them, so
// 0x12 with sub-language 1 gives 0x400 + 0x12 = 0x412. A locale id adds the sort id from bit 16
// up: 5 gives 0x50000 + 0x412.
TEST(LcidArithmetic, IdentifierLayouts) {
  EXPECT_EQ(common::Make_LangId(0x12, 1), 0x412);
  EXPECT_EQ(common::Primary_LangId(0x412), 0x12);
  EXPECT_EQ(common::Sub_LangId(0x0C04), 3);
  EXPECT_EQ(common::LangId_From_Lcid(0x00050412), 0x412);
  EXPECT_EQ(common::Sort_Id(0x00050412), 5);
  EXPECT_EQ(common::Sort_Id(0x00F50412), 5);  // bits above 19 are not the sort id
  EXPECT_EQ(common::Make_Lcid(0x412, 5), 0x50412);
  EXPECT_EQ(common::Shift_Left(3, 4), 48);
  // Bit 31 is the sign bit, so a result with only that bit set reads as INT32_MIN. C++ leaves a
  // shift by 32 or by a negative count undefined for a 32-bit int; the helpers must return 0 there
  // instead.
  EXPECT_EQ(common::Shift_Left(1, 31), INT32_MIN);
  EXPECT_EQ(common::Shift_Left(3, 31), INT32_MIN);  // bits above 32 are lost
  EXPECT_EQ(common::Shift_Left(1, 32), 0);
  EXPECT_EQ(common::Shift_Right(0x412, 10), 1);
  EXPECT_EQ(common::Shift_Right(1, -1), 0);
}

// The code follows the user locale, except that 1028 also looks at the thread locale: 3076 is
// 0xC04, whose sub-language is 3, and that turns 0404 into K404. Languages outside the table fall
// back to 0009.
TEST(LanguageCode, EveryCodeOfTheTable) {
  struct Case {
    int lcid;
    int thread;
    const char* code;
    const char* name;
  };
  const Case cases[] = {
      {1025, 1025, "0001", "English"},  // Arabic
      {2052, 2052, "0804", "English"},  // Chinese, PRC
      {1028, 1028, "0404", "English"},  // Chinese, Taiwan
      {1028, 3076, "K404", "English"},  // ... with a Hong Kong thread locale (sub-language 3)
      {3076, 3076, "0404", "English"},  // Chinese, Hong Kong
      {4100, 3076, "0404", "English"},  // Chinese, Singapore: only 1028 becomes K404
      {1029, 1029, "0005", "English"},   {1030, 1030, "0006", "English"}, {1031, 1031, "0007", "English"},
      {3082, 3082, "000A", "English"},   {1035, 1035, "000B", "English"}, {1036, 1036, "000C", "English"},
      {1037, 1037, "000D", "English"},   {1038, 1038, "000E", "English"}, {1040, 1040, "0010", "English"},
      {1042, 1042, "0012", "Korean"},    {1044, 1044, "0014", "English"}, {1045, 1045, "0015", "English"},
      {1046, 1046, "0416", "English"},   {2070, 2070, "0816", "English"}, {1049, 1049, "0019", "English"},
      {1053, 1053, "001D", "English"},   {1055, 1055, "001F", "English"}, {1033, 1033, "0009", "English"},
      {2057, 2057, "0009", "English"},   {1041, 1041, "0009", "English"},  // Japanese is not in the table
      {1032, 1032, "0009", "English"},                                     // nor Greek
      {0x10412, 1042, "0012", "Korean"},                                   // a sort id does not change the language
  };
  TempMachine m;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lcid);
    m.set_fact("system", "user_lcid", std::to_string(c.lcid));
    m.set_fact("system", "thread_lcid", std::to_string(c.thread));
    // A UI language has no sort id, so the mask keeps the low word: 0x10412 becomes 1042.
    m.set_fact("system", "ui_lang", std::to_string(c.lcid & 0xFFFF));
    common::Sys_Facts f;
    EXPECT_EQ(common::Language_Info_Get(f), c.name);
    EXPECT_EQ(f.Lang_Code, c.code);
    EXPECT_EQ(f.Ui_Lang, c.code);
    EXPECT_EQ(f.Lang_Name, "");  // the caller keeps the name
  }
}

// Only the UI language is changed here, so Lang_Code must stay Korean while Ui_Lang falls to 0009.
// The primary language 18 is 1042 with the sub-language bits removed.
TEST(LanguageCode, UiLanguageIsTakenOnItsOwn) {
  TempMachine m(ncutest::kKoreanNotebook);
  m.set_fact("system", "ui_lang", "1033");
  common::Sys_Facts f;
  EXPECT_EQ(common::Language_Info_Get(f), "Korean");
  EXPECT_EQ(f.Lang_Code, "0012");
  EXPECT_EQ(f.Ui_Lang, "0009");
  EXPECT_EQ(common::User_Primary_Lang(), 18);
  EXPECT_EQ(common::User_LangId(), 1042);
}

// 1033 is left out of the table because its charset depends on the user locale, which the last
// checks change. An unknown id such as 9999 gives 0.
TEST(Charset, EveryRowAndTheUserLocaleFor1033) {
  struct Case {
    int lcid;
    int charset;
  };
  const Case cases[] = {
      {1078, 0},   {1030, 0},   {1031, 0},      {2055, 0},   {2057, 0},   {3081, 0},   {1034, 0},   {1035, 0},
      {1036, 0},   {3084, 0},   {1040, 0},      {1043, 0},   {19, 0},     {1044, 0},   {2068, 0},   {1046, 0},
      {2070, 0},   {1053, 0},   {1027, 0},      {1069, 0},   {1039, 0},   {1086, 0},   {1061, 186}, {1062, 186},
      {1063, 186}, {1025, 178}, {1037, 177},    {1049, 204}, {1059, 204}, {1026, 204}, {3098, 204}, {1058, 204},
      {1029, 238}, {1038, 238}, {1045, 238},    {1050, 238}, {1071, 238}, {1048, 238}, {2074, 238}, {1051, 238},
      {1060, 238}, {1055, 162}, {1032, 161},    {1041, 128}, {1042, 129}, {2052, 134}, {1028, 136}, {1066, 163},
      {1024, 1},   {9999, 0},   {0x50412, 129},  // the sort id is not part of the language id
  };
  TempMachine m;  // English user locale
  for (const auto& c : cases) EXPECT_EQ(common::Charset_From_Lcid(c.lcid), c.charset) << c.lcid;
  EXPECT_EQ(common::Charset_From_Lcid(1033), 0);
  // The argument stays 1033; only the user locale moves, so 129 is the charset of 1042 and 204
  // that of 1049.
  m.set_fact("system", "user_lcid", "1042");
  EXPECT_EQ(common::Charset_From_Lcid(1033), 129);
  m.set_fact("system", "user_lcid", "1049");
  EXPECT_EQ(common::Charset_From_Lcid(1033), 204);
}

}  // namespace

#include "forms/controls.h"
#include "forms/testing.h"

namespace {

class frmLogo : public forms::Form {
 public:
  frmLogo() : Form("frmLogo") {}
  forms::Image Image1{this, "Image1"};
};

class frmNoLogo : public forms::Form {
 public:
  frmNoLogo() : Form("frmNoLogo") {}
  forms::Image Image2{this, "Image2"};
};

// One form is reused for three loads, which shows that a missing file keeps the earlier picture
// instead of clearing it.
TEST(LogoImage, PictureByLanguageNameOrUnchanged) {
  TempMachine m;
  forms::VirtualSession s;
  const std::string inst = "C:\\Program Files\\Norvik\\update\\";
  m.write(inst + "image\\kor\\logo.jpg", "jpeg");
  frmLogo f;
  common::Logo_Image_Load(f, "Korean", inst);
  EXPECT_EQ(f.Image1.Picture.Path(), inst + "image\\kor\\logo.jpg");
  common::Logo_Image_Load(f, "English", inst);  // no English logo: unchanged
  EXPECT_EQ(f.Image1.Picture.Path(), inst + "image\\kor\\logo.jpg");
  m.write(inst + "image\\eng\\logo.jpg", "jpeg");
  common::Logo_Image_Load(f, "English", inst);
  EXPECT_EQ(f.Image1.Picture.Path(), inst + "image\\eng\\logo.jpg");
  frmNoLogo g;
  common::Logo_Image_Load(g, "Korean", inst);  // no Image1: nothing happens
  EXPECT_FALSE(g.Image2.Picture.valid());
}

}  // namespace
