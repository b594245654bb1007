// Our pages: every page is well-formed XHTML without named entities, every script it names
// exists, every script compiles and uses nothing that only one of the two page runtimes
// has, and every page loads headless without a script error.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "forms/WebBrowser.h"
#include "forms/forms.h"
#include "page_host.h"
#include "page_xml_cases.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPages = fs::path(NCU_SOURCE_DIR) / "pages";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<fs::path> files_with(const std::string& ext) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(kPages))
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Whether a word stands in the code on its own.
bool has_word(const std::string& code, const std::string& word) {
  for (size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
    const bool starts = at == 0 || !word_char(code[at - 1]);
    const bool ends = at + word.size() >= code.size() || !word_char(code[at + word.size()]);
    if (starts && ends) return true;
  }
  return false;
}

// Named entities other than XML's own five ("&nbsp;" is not XML).
bool has_named_entity(const std::string& text) {
  for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
    size_t end = at + 1;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    if (end == at + 1 || end >= text.size() || text[end] != ';') continue;
    const std::string name = text.substr(at + 1, end - at - 1);
    if (name != "lt" && name != "gt" && name != "amp" && name != "quot" && name != "apos") return true;
  }
  return false;
}

// What QJSEngine 6.4 lacks or runs differently from the browser view.
void expect_portable(const std::string& code, const std::string& where) {
  for (const char* word : {"async", "await", "Promise"})
    EXPECT_FALSE(has_word(code, word)) << where << ": " << word << " does not run alike in both runtimes";
  EXPECT_EQ(forms::script_syntax_error(code), "") << where;
}

TEST(PagesLint, EveryPageParsesAndEveryScriptCompiles) {
  // The compile check itself finds a broken script and runs nothing.
  EXPECT_NE(forms::script_syntax_error("function ("), "");
  EXPECT_EQ(forms::script_syntax_error("function* g() { yield 1; } throw new Error('ran');"), "");
  EXPECT_TRUE(has_named_entity("a&nbsp;b"));
  EXPECT_FALSE(has_named_entity("a &amp; b &#160; c & d"));
  EXPECT_TRUE(has_word("x = await y;", "await"));
  EXPECT_FALSE(has_word("var awaited = 1;", "await"));
  const auto pages = files_with(".htm");
  ASSERT_FALSE(pages.empty());
  for (const auto& p : pages) {
    SCOPED_TRACE(p.string());
    const std::string text = slurp(p);
    EXPECT_FALSE(has_named_entity(text)) << "named entities are not XML";
    pugi::xml_document doc;
    const auto r = doc.load_string(text.c_str());
    ASSERT_TRUE(r) << r.description() << " at byte " << r.offset;
    for (const auto& x : doc.select_nodes("//script")) {
      const pugi::xml_node s = x.node();
      const std::string src = s.attribute("src").value();
      if (src.empty()) {
        expect_portable(s.child_value(), p.string() + " (inline script)");
      } else {
        EXPECT_TRUE(fs::exists(p.parent_path() / src)) << src;
      }
    }
  }
  for (const auto& js : files_with(".js")) expect_portable(slurp(js), js.string());
}

TEST(PagesLint, EveryPageLoadsHeadlessWithoutScriptErrors) {
  pagetest::PageHost host;
  for (const auto& e : fs::recursive_directory_iterator(kPages))
    if (e.is_regular_file()) host.our_file(fs::relative(e.path(), kPages).string());
  forms::Form frm("frmLint");
  forms::WebBrowser WB(&frm, "WB");
  int completed = 0;
  WB.DocumentComplete = [&](bool top, const std::string&) { completed += top ? 1 : 0; };
  const auto pages = files_with(".htm");
  for (const auto& p : pages) {
    std::string rel = fs::relative(p, kPages).string();
    for (auto& c : rel)
      if (c == '/') c = '\\';
    WB.Navigate(std::string(pagetest::kHtml) + rel);
    forms::advance(100);
    EXPECT_EQ(WB.eval("typeof ncu.page + typeof page.xml"), "functionfunction") << rel;
  }
  EXPECT_EQ(completed, static_cast<int>(pages.size()));
  EXPECT_TRUE(WB.script_errors().empty()) << WB.script_errors().front();
}

// A page of nothing but ncu.js and page.js, loaded headless: where the scripts' routines are
// evaluated.
struct Scripts_Page {
  pagetest::PageHost host;
  forms::Form frm{"frmT"};
  forms::WebBrowser WB{&frm, "WB"};
  Scripts_Page() {
    host.our_file("ncu.js");
    host.our_file("page.js");
    host.page("t.htm",
              "<html><head><script src=\"ncu.js\"></script><script src=\"page.js\"></script></head><body/></html>");
    WB.Navigate(std::string(pagetest::kHtml) + "t.htm");
    forms::advance(50);
  }
};

// page.js reads the data files' XML and escapes what goes into markup.
TEST(PagesLint, PageScriptXmlAndEscaping) {
  Scripts_Page p;
  struct Case {
    const char* js;
    const char* result;
  };
  const Case cases[] = {
      {"var d = page.xml('<?xml version=\"1.0\"?><list><item id=\"a&amp;b\">x &lt; y</item><item "
       "id=\"2\"><![CDATA[<c>]]></item></list>');"
       "page.all(d, 'item').map(function (i) { return page.attr(i, 'id') + '=' + page.text(i); }).join('|')",
       "a&b=x < y|2=<c>"},
      {"page.text(page.first(page.xml('<a><b>1<c>2</c></b><!-- x --></a>'), 'b'))", "12"},
      {"try { page.xml('<a><b></a>'); 'parsed' } catch (e) { 'error' }", "error"},
      {"try { page.xml('<a/><b/>'); 'parsed' } catch (e) { 'error' }", "error"},
      {"page.escape('<b x=\"1\">&\\'')", "&#60;b x=&#34;1&#34;&#62;&#38;&#39;"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.WB.eval(c.js), c.result) << c.js;
}

// page.js reads any text in work that grows with its length alone (the texts of
// page_xml_cases.h). Each read is one script entry, which the page runtime interrupts after
// kScriptEntryBoundSeconds.
TEST(PagesLint, PageScriptXmlReadsAnyTextInBoundedWork) {
  Scripts_Page p;
  ASSERT_EQ(p.WB.eval(pagetest::kXmlRunScript), "function");
  for (const auto& c : pagetest::kXmlCases) EXPECT_EQ(p.WB.eval(pagetest::xml_case_script(c)), c.result) << c.text;
  EXPECT_TRUE(p.WB.script_errors().empty()) << p.WB.script_errors().front();
}

// The pages' text table: both languages give every text the scripts ask for (page.t), and
// every element the Korean table names is on its page.
TEST(PagesLint, TextsTableCoversThePagesAndTheScripts) {
  pugi::xml_document texts;
  const auto r = texts.load_file((kPages / "texts.xml").c_str());
  ASSERT_TRUE(r) << r.description();
  std::map<std::string, std::set<std::string>> keys;  // by language
  for (const char* lang : {"korean", "english"})
    for (const auto& x : texts.select_nodes((std::string("/texts/") + lang + "/msg").c_str()))
      keys[lang].insert(x.node().attribute("key").value());
  EXPECT_EQ(keys["korean"], keys["english"]);

  // The element ids of each page, by the name in its #page data-page.
  std::map<std::string, std::set<std::string>> ids;
  for (const auto& p : files_with(".htm")) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(p.c_str())) << p;
    const std::string name = doc.select_node("//*[@id='page']").node().attribute("data-page").value();
    for (const auto& x : doc.select_nodes("//*[@id]")) {
      ids[name].insert(x.node().attribute("id").value());
      ids["*"].insert(x.node().attribute("id").value());
    }
  }
  for (const auto& x : texts.select_nodes("/texts/*/page/t")) {
    const std::string page = x.node().parent().attribute("name").value();
    const std::string id = x.node().attribute("id").value();
    EXPECT_TRUE(ids[page].count(id)) << "no element " << id << " on the page " << page;
  }

  // page.t('key', ...), page.t(c ? 'a' : 'b'), page.t('prefix' + n): the quoted words of
  // the first argument; a word followed by + is the start of keys.
  for (const auto& js : files_with(".js")) {
    const std::string code = slurp(js);
    for (size_t at = code.find("page.t("); at != std::string::npos; at = code.find("page.t(", at + 1)) {
      const size_t begin = at + 7;
      const std::string arg = code.substr(begin, code.find_first_of(",)", begin) - begin);
      for (size_t q = arg.find('\''); q != std::string::npos; q = arg.find('\'', q + 1)) {
        const size_t close = arg.find('\'', q + 1);
        if (close == std::string::npos) break;
        const std::string key = arg.substr(q + 1, close - q - 1);
        const size_t next = arg.find_first_not_of(' ', close + 1);
        const bool prefix = next != std::string::npos && arg[next] == '+';
        q = close;
        for (const char* lang : {"korean", "english"}) {
          const auto& have = keys[lang];
          const bool found = prefix ? std::any_of(have.begin(), have.end(),
                                                  [&](const std::string& k) { return k.rfind(key, 0) == 0; })
                                    : have.count(key) > 0;
          EXPECT_TRUE(found) << js.filename() << " asks for " << key << ", which the " << lang << " table lacks";
        }
      }
    }
  }
}

}  // namespace
