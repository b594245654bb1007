// The shipped text tables hold every numbered text the programs show, in Korean and English:
// brow_string.xml of each language (the main program, the web agent and the driver install
// dialog read it from the install folder) and the language pools' loc_strings.xml (the
// agent's version window and lists). A number missing there shows an empty box or label.
// The numbers are read from the programs' sources, where they call the text lookups, so a
// text that a new message box asks for is checked without a list kept by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One lookup of a numbered text: the table element and its number, and where the source asks.
struct Lookup {
  std::string element;
  int number;
  std::string where;
};

// The folders of the programs whose texts come from the shipped tables.
const char* const kProgramFolders[] = {"mainapp", "webagent", "common", "pagecontrols", "install"};

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The arguments of every call of `name` in the text, split at their top-level commas.
std::vector<std::pair<size_t, std::vector<std::string>>> calls_of(const std::string& text, const std::string& name) {
  std::vector<std::pair<size_t, std::vector<std::string>>> out;
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    size_t open = at + name.size();
    if ((at > 0 && word_char(text[at - 1])) || (open < text.size() && word_char(text[open]))) continue;
    while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open]))) ++open;
    if (open >= text.size() || text[open] != '(') continue;
    std::vector<std::string> args(1);
    int depth = 0;
    bool ended = false;
    for (size_t i = open + 1; i < text.size() && !ended; ++i) {
      const char c = text[i];
      if (c == '"') {  // a string literal, copied whole
        const size_t end = text.find('"', i + 1);
        if (end == std::string::npos) break;
        args.back() += text.substr(i, end - i + 1);
        i = end;
      } else if (c == '(') {
        ++depth, args.back() += c;
      } else if (c == ')') {
        if (depth-- == 0)
          ended = true;
        else
          args.back() += c;
      } else if (c == ',' && depth == 0) {
        args.emplace_back();
      } else {
        args.back() += c;
      }
    }
    if (ended) out.emplace_back(at, std::move(args));
  }
  return out;
}

int line_at(const std::string& text, size_t pos) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

// The numbers an argument can be: its literals ("12", 12) and the named constants it uses.
std::set<int> numbers_in(const std::string& arg, const std::map<std::string, int>& constants) {
  std::set<int> out;
  for (size_t i = 0; i < arg.size();) {
    if (!word_char(arg[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < arg.size() && word_char(arg[end])) ++end;
    const std::string token = arg.substr(i, end - i);
    if (std::all_of(token.begin(), token.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      out.insert(std::stoi(token));
    else if (auto c = constants.find(token); c != constants.end())
      out.insert(c->second);
    i = end;
  }
  return out;
}

// A quoted element name ("ERROR"), else empty.
std::string quoted(const std::string& arg) {
  const size_t first = arg.find_first_not_of(" \t\r\n");
  const size_t last = arg.find_last_not_of(" \t\r\n");
  if (first == std::string::npos || last <= first || arg[first] != '"' || arg[last] != '"') return "";
  const std::string name = arg.substr(first + 1, last - first - 1);
  return !name.empty() && std::all_of(name.begin(), name.end(), word_char) ? name : "";
}

// The named integer constants of a source (constexpr int NAME = N;).
std::map<std::string, int> constants_in(const std::string& text) {
  std::map<std::string, int> out;
  const std::string mark = "constexpr int ";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    size_t i = at + mark.size(), name_end = i;
    while (name_end < text.size() && word_char(text[name_end])) ++name_end;
    size_t v = text.find_first_not_of(" =", name_end);
    if (v == std::string::npos || text.compare(name_end, 3, " = ") != 0) continue;
    size_t v_end = v;
    while (v_end < text.size() && std::isdigit(static_cast<unsigned char>(text[v_end]))) ++v_end;
    if (v_end > v && v_end < text.size() && text[v_end] == ';')
      out[text.substr(i, name_end - i)] = std::stoi(text.substr(v, v_end - v));
  }
  return out;
}

struct Found {
  std::vector<Lookup> brow;  // brow_string.xml
  std::vector<Lookup> loc;   // loc_strings.xml
};

Found lookups_in_sources() {
  Found found;
  const fs::path src = NCU_SOURCE_DIR;
  for (const char* folder : kProgramFolders) {
    for (const auto& entry : fs::recursive_directory_iterator(src / folder)) {
      if (entry.path().extension() != ".cpp") continue;
      const std::string text = read_text(entry.path());
      const std::string file = fs::relative(entry.path(), src).string();
      const std::map<std::string, int> constants = constants_in(text);
      auto add = [&](std::vector<Lookup>& to, const std::string& element, const std::string& arg, size_t pos) {
        for (int n : numbers_in(arg, constants))
          to.push_back({element, n, file + ":" + std::to_string(line_at(text, pos))});
      };
      // The element and number as the last two arguments: Msg_Text_Get(x, "MSG", "8"),
      // get_xmlfile("MSG", "9"), Loc_Text_Get(x, "HTML_4", "1").
      for (const char* name : {"Msg_Text_Get", "get_xmlfile", "Loc_Text_Get"})
        for (const auto& [pos, args] : calls_of(text, name)) {
          if (args.size() < 2) continue;
          const std::string element = quoted(args[args.size() - 2]);
          if (element.empty() || element == "title") continue;
          add(std::string(name) == "Loc_Text_Get" ? found.loc : found.brow, element, args.back(), pos);
        }
      // The error boxes take the number alone: Show_Error_Msg(x, 12), and the start's gates.
      for (const char* name : {"Show_Error_Msg", "gate_end"})
        for (const auto& [pos, args] : calls_of(text, name))
          if (args.size() >= 2) add(found.brow, "ERROR", args[1], pos);
      for (const auto& [pos, args] : calls_of(text, "Lang_Str_Get"))
        if (args.size() == 2 && !quoted(args[1]).empty()) add(found.loc, "LANG_STR", args[1], pos);
    }
  }
  return found;
}

// The LANG_STR texts that system information looks up from a language id at run time: the
// languages the machines speak (0012 Korean, 0009 English).
const std::vector<Lookup> kLanguageNames = {{"LANG_STR", 9, "webagent/sysinfo.cpp"},
                                            {"LANG_STR", 12, "webagent/sysinfo.cpp"}};

std::string text_of(const pugi::xml_document& doc, const std::string& element, int number) {
  const std::string xpath = "//" + element + "[@NO=" + std::to_string(number) + "]";
  const pugi::xpath_node n = doc.select_node(xpath.c_str());
  return n ? n.node().text().get() : std::string();
}

TEST(ShippedTexts, EveryNumberShownExistsInKoreanAndEnglish) {
  const Found found = lookups_in_sources();
  // The scan itself is checked: it must see the lookups it was written for.
  auto seen = [](const std::vector<Lookup>& v, const std::string& element, int n, const std::string& in) {
    for (const auto& l : v)
      if (l.element == element && l.number == n && l.where.rfind(in, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(seen(found.brow, "ERROR", 12, "mainapp/")) << "the main program's model gate (a named constant)";
  EXPECT_TRUE(seen(found.brow, "ERROR", 26, "webagent/")) << "a choice between two numbers";
  EXPECT_TRUE(seen(found.brow, "MSG", 9, "common/")) << "the driver install dialog";
  EXPECT_TRUE(seen(found.loc, "HTML_4", 5, "webagent/")) << "the version window";

  std::vector<Lookup> loc = found.loc;
  loc.insert(loc.end(), kLanguageNames.begin(), kLanguageNames.end());
  const fs::path src = NCU_SOURCE_DIR;
  for (const char* lang : {"kor", "eng"}) {
    SCOPED_TRACE(lang);
    pugi::xml_document brow;
    const fs::path brow_path = src / "data" / "text" / lang / "brow_string.xml";
    ASSERT_TRUE(brow.load_file(brow_path.c_str())) << brow_path;
    EXPECT_NE(brow.select_node("//TITLE").node().text().get(), std::string());
    for (const auto& l : found.brow)
      EXPECT_NE(text_of(brow, l.element, l.number), "") << l.where << " shows " << l.element << " " << l.number;

    pugi::xml_document loc_doc;
    const fs::path loc_path = src / "data" / "demo" / "pool" / lang / "loc_strings.xml";
    ASSERT_TRUE(loc_doc.load_file(loc_path.c_str())) << loc_path;
    for (const auto& l : loc)
      EXPECT_NE(text_of(loc_doc, l.element, l.number), "") << l.where << " shows " << l.element << " " << l.number;
  }
}

}  // namespace
