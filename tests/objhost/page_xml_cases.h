#pragma once
// Texts that the XML reader of page.js reads, or refuses, in work that grows with their length
// alone, in both page runtimes: runs of what starts a tag, an attribute, a reference, a
// comment, and long documents. A reader that went over the rest of the text again at each
// "<" takes minutes for a run of 256 KB (30 s for 40 KB) where one pass takes milliseconds.

#include <string>

namespace pagetest {

// Defines run(s) in the page: s repeated to 256 KB.
constexpr const char* kXmlRunScript =
    "function run(s) { return s.repeat(Math.ceil(262144 / s.length)); } typeof page.xml";

struct Xml_Case {
  const char* text;    // a script expression giving the text
  const char* result;  // "refused", or what was read: the number of the root's children
};

constexpr Xml_Case kXmlCases[] = {
    {"run('<')", "refused"},
    {"'<r>' + run('<') + '</r>'", "refused"},
    {"run('<a')", "refused"},
    {"'<r>' + run('<a') + '</r>'", "refused"},
    {"'<r' + run(' a')", "refused"},
    {"'<r' + run(' a=\\'1\\'')", "refused"},
    {"'<r' + run(' a=')", "refused"},
    {"'<r a=\"' + run('x')", "refused"},
    {"'<r>' + run('</')", "refused"},
    {"'<r>' + run('<!--')", "refused"},
    {"'<r>' + run('<![CDATA[')", "refused"},
    {"'<r>' + run('<?')", "refused"},
    {"'<r>' + run('&') + '</r>'", "1"},
    {"'<r>' + run('&#x1') + '</r>'", "1"},
    {"'<r>' + '<a/>'.repeat(16384) + '</r>'", "16384"},
    {"'<r>' + '<a x=\"&lt;\">t</a>'.repeat(4096) + '</r>'", "4096"},
    {"'<a>'.repeat(8192) + '</a>'.repeat(8192)", "1"},
};

// A script that reads the case's text and gives its result (or the error that is not the
// reader's refusal).
inline std::string xml_case_script(const Xml_Case& c) {
  return std::string("try { var d = page.xml(") + c.text +
         "); String(d.children[0].children.length) } catch (e) {"
         " String(e.message).indexOf('XML: ') === 0 ? 'refused' : 'failed: ' + e }";
}

}  // namespace pagetest
