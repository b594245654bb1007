/*
 * Checks the lookup of message texts in msg_lang.xml, first with small tables written by the tests
 * and then with the table that ships. A lookup picks the language node from the user locale, then
 * the entry with the given key below it, and gives an empty text when any part is missing. The
 * file is found through the program folder, which is shared state, so the tests set it through a
 * guard object. The last test bypasses the lookup and queries the shipped file directly.
 */
#include "common/user_Msg.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "common/App_Path.h"
#include "platform/xml.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

// Has no trailing backslash, so the file name is joined with one.
constexpr const char* kFolder = "C:\\Program Files\\Norvik\\update";

// Puts a table in the program folder for the length of a scope. The destructor resets the folder,
// since it would otherwise stay set for the tests that follow. The machine passed in must be
// created first, as the file is written to it.
struct MsgTable {
  explicit MsgTable(const TempMachine& m, const char* xml) {
    m.write(std::string(kFolder) + "\\msg_lang.xml", xml);
    common::App_Path_Set(kFolder);
  }
  ~MsgTable() { common::App_Path_Set(""); }
};

// The two titles differ, so the text returned tells which node was read. The key only_kor is
// missing from the English part on purpose: it shows that a lookup does not fall back to the other
// language.
constexpr const char* kTable = R"(<?xml version="1.0" encoding="utf-8"?>
<root><korean><title_msg1>한국어 제목</title_msg1><only_kor>k</only_kor></korean>
<english><title_msg1>English title</title_msg1></english></root>)";

TEST(LangMsg, LanguageNodeByTheUserLocaleOnly) {
  struct Case {
    const char* user;
    const char* ui;
    const char* node;
    const char* title;
  };
  // The user locale and the UI language are varied separately, so a lookup that went by the UI
  // language would fail the second and third rows. 0x10412 has 0x0412, which is 1042, in its low
  // 16 bits, so comparing just the language part would wrongly give Korean. German, 1031, shows
  // that other locales get English.
  const Case cases[] = {
      {"1042", "1042", "korean", "한국어 제목"},       {"1042", "1033", "korean", "한국어 제목"},
      {"1033", "1042", "english", "English title"},     // a Korean UI with another user locale
      {"0x10412", "1042", "english", "English title"},  // the whole locale id must be 1042
      {"1031", "1031", "english", "English title"},
  };
  TempMachine m;
  MsgTable t(m, kTable);
  // One table serves all rows. The locale changes between the calls and must take effect at the
  // next one, so a language remembered from an earlier call would fail here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    m.set_fact("system", "user_lcid", c.user);
    m.set_fact("system", "ui_lang", c.ui);
    EXPECT_EQ(common::Lang_Node_Get(), c.node);
    EXPECT_EQ(common::Lang_Msg_Get("title_msg1"), c.title);
  }
}

TEST(LangMsg, MissingPiecesGiveTheEmptyTextAndChangesCountAtOnce) {
  TempMachine m;
  // Has to stay ahead of the MsgTable, which sets the folder and writes the file.
  EXPECT_EQ(common::Lang_Msg_Get("title_msg1"), "");  // no program folder, no table
  MsgTable t(m, kTable);
  EXPECT_EQ(common::Lang_Msg_Get("only_kor"), "");  // not in the English part
  EXPECT_EQ(common::Lang_Msg_Get("no_such_key"), "");
  EXPECT_EQ(common::Lang_Msg_Get(""), "");
  // As XPath this would be a union that also reaches the Korean title. The empty result shows that
  // a key is checked as a name and not simply pasted into a query.
  EXPECT_EQ(common::Lang_Msg_Get("title_msg1 | //korean/title_msg1"), "");  // not a key

  // The file is replaced without setting the folder again, and the next lookup must already see
  // the new text. After the broken version the result must be empty and not "New" from the last
  // good one.
  m.write(std::string(kFolder) + "\\msg_lang.xml", "<root><english><title_msg1>New</title_msg1></english></root>");
  EXPECT_EQ(common::Lang_Msg_Get("title_msg1"), "New");
  m.write(std::string(kFolder) + "\\msg_lang.xml", "<root><english><title_msg1>broken");
  EXPECT_EQ(common::Lang_Msg_Get("title_msg1"), "");
}

// The shipped table holds every key the tray program looks up, in both languages.
TEST(LangMsg, ShippedTableHasEveryKeyInBothLanguages) {
  plat::XmlDoc doc;
  TempMachine m;
  // Writing an empty file first creates the folder on the temporary machine. The copy below then
  // has a place to go, and needs overwrite_existing because the file is already there.
  m.write("C:\\t\\msg_lang.xml", "");
  std::filesystem::copy_file(std::filesystem::path(NCU_SOURCE_DIR) / "data" / "msg_lang.xml",
                             m.host("C:\\t\\msg_lang.xml"), std::filesystem::copy_options::overwrite_existing);
  // Without a loaded document the checks below would say nothing about single keys, so the test
  // stops here.
  ASSERT_TRUE(doc.load("C:\\t\\msg_lang.xml"));
  // The list is kept by hand. A key newly used by the program has to be added here as well as to
  // both language parts of the table, or its absence goes unnoticed.
  std::vector<std::string> keys = {"title_msg1",
                                   "title_msg2",
                                   "opt1_msg1_title",
                                   "opt1_msg1_msg",
                                   "opt2_msg1_title",
                                   "opt2_msg1_msg",
                                   "downloading_msg1",
                                   "downloading_msg2",
                                   "downloading_pause_msg1",
                                   "downloading_resume_msg1",
                                   "downloading_pause_msg2",
                                   "downloading_cancel_msg1",
                                   "menu_tessalyrun",
                                   "menu_opt",
                                   "menu_exit",
                                   "info_msg1",
                                   "info_msg2",
                                   "info_msg3",
                                   "pri_msg1",
                                   "pri_msg5",
                                   "pri_msg7",
                                   "web_setup_msg8",
                                   "web_setup_msg11",
                                   "web_setup_msg12",
                                   "web_setup_msg16",
                                   "web_setup_msg17",
                                   "captitle_msg2",
                                   "captitle_msg4",
                                   "shape_msg_d",
                                   "shape_msg_s",
                                   "shape_msg_w",
                                   "web_down_ins_msg1",
                                   "web_down_ins_msg2",
                                   "web_down_ins_msg3",
                                   "web_down_ins_msg4",
                                   "new_down1",
                                   "down1_msg2",
                                   "update_detail_msg3",
                                   "update_start_msg1",
                                   "update_start_msg2",
                                   "update_start_msg4",
                                   "update_start_msg5",
                                   "update_end_msg2",
                                   "user_cd_msg1",
                                   "user_cd_msg2",
                                   "con_msg0",
                                   "con_msg1",
                                   "con_msg11",
                                   "con_msg2",
                                   "con_msg5",
                                   "con_msg6",
                                   "con_msg61",
                                   "con_msg7",
                                   "check_all3",
                                   "check_all4",
                                   "check_all5",
                                   "check_all6",
                                   "altmsg1",
                                   "altmsg2",
                                   "altmsg3",
                                   "altmsg4",
                                   "altmsg5",
                                   "altmsg6",
                                   "server_msg1",
                                   "server_msg2",
                                   "opt_title",
                                   "opt_opt1",
                                   "opt_opt2",
                                   "opt_opt3",
                                   "opt_opt4",
                                   "opt_opt5",
                                   "opt_but_ok",
                                   "opt_but_cancel",
                                   "opt_time"};
  // Adds opt_combo1_1 to opt_combo1_8.
  for (int i = 1; i <= 8; ++i) keys.push_back("opt_combo1_" + std::to_string(i));
  for (const char* lang : {"korean", "english"})
    for (const auto& k : keys) {
      const auto node = doc.select_single(std::string("/*/") + lang + "/" + k);
      EXPECT_FALSE(plat::xml_text(node).empty()) << lang << " " << k;
    }
  // The quit question is a whole sentence: the main program asks it on its own, the other
  // programs put the title and a blank before it.
  const std::string korean = plat::xml_text(doc.select_single("/*/korean/altmsg3"));
  // rfind with start 0 can match only at the beginning, so it gives 0 exactly when the text starts
  // with the particle. The same particle later in the sentence is allowed.
  for (const char* particle : {"을", "를", "(", "은(는)", "이(가)"})
    EXPECT_NE(korean.rfind(particle, 0), 0u) << korean << " begins with a particle of the word before it";
  const std::string english = plat::xml_text(doc.select_single("/*/english/altmsg3"));
  // The emptiness test comes first because english[0] would otherwise look at no real character.
  // The cast is needed because isupper is undefined for negative char values.
  EXPECT_TRUE(!english.empty() && std::isupper(static_cast<unsigned char>(english[0]))) << english;
  // The option dialog's unit text is a placement word, "@" and the unit.
  EXPECT_EQ(plat::xml_text(doc.select_single("/*/korean/opt_time")).find('@'), 5u);
  EXPECT_EQ(plat::xml_text(doc.select_single("/*/english/opt_time")).find('@'), 4u);
}

}  // namespace
