// The shipped text tables hold every numbered text the programs show, in Korean and English:
// brow_string.xml of each language (the main program, the web agent and the driver install
// dialog read it from the install folder) and the language pools' loc_strings.xml (the
// agent's version window and lists). A number missing there shows an empty box or label.

#include <gtest/gtest.h>

#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Shown {
  const char* program;
  const char* element;
  std::vector<int> numbers;
};

// The numbers each program looks up, as its code names them.
const std::vector<Shown> kBrowTexts = {
    {"main program", "ERROR", {3, 4, 5, 6, 9, 12, 17}},
    {"web agent", "ERROR", {1, 2, 4, 5, 10, 11, 12, 13, 16, 26, 27, 28}},
    {"web agent", "MSG", {0, 8, 9, 12, 22, 23, 24, 25, 26}},
    {"web agent", "MSGTITLE", {0}},
    {"driver install dialog", "MSG", {0, 8, 9}},
    {"driver install dialog", "MSGTITLE", {0}},
};

const std::vector<Shown> kLocTexts = {
    {"web agent version window", "LOCALIZE/HTML_4", {1, 2, 3, 4, 5}},
    {"web agent Windows-update list", "LOCALIZE/HTML_0", {23}},
    {"web agent system information", "LANG_STR", {9, 12}},
};

std::string Text_Of(const pugi::xml_document& doc, const std::string& xpath) {
  const pugi::xpath_node n = doc.select_node(xpath.c_str());
  return n ? n.node().text().get() : std::string();
}

TEST(ShippedTexts, EveryNumberShownExistsInKoreanAndEnglish) {
  const fs::path src = NCU_SOURCE_DIR;
  for (const char* lang : {"kor", "eng"}) {
    SCOPED_TRACE(lang);
    pugi::xml_document brow;
    const fs::path brow_path = src / "data" / "text" / lang / "brow_string.xml";
    ASSERT_TRUE(brow.load_file(brow_path.c_str())) << brow_path;
    EXPECT_NE(Text_Of(brow, "//TITLE"), "");
    for (const auto& s : kBrowTexts)
      for (int n : s.numbers)
        EXPECT_NE(Text_Of(brow, "//" + std::string(s.element) + "[@NO=" + std::to_string(n) + "]"), "")
            << s.program << " shows " << s.element << " " << n;

    pugi::xml_document loc;
    const fs::path loc_path = src / "data" / "demo" / "pool" / lang / "loc_strings.xml";
    ASSERT_TRUE(loc.load_file(loc_path.c_str())) << loc_path;
    for (const auto& s : kLocTexts)
      for (int n : s.numbers)
        EXPECT_NE(Text_Of(loc, "//" + std::string(s.element) + "[@NO=" + std::to_string(n) + "]"), "")
            << s.program << " shows " << s.element << " " << n;
  }
}

}  // namespace
