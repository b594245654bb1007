// The web browser control: local pages complete from the message loop, once; frames first;
// a page that is not there raises NavigateError and completes the error document.

#include "forms/WebBrowser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/browser_view.h"
#include "forms/forms.h"
#include "forms/testing.h"
#include "objhost/host.h"
#include "temp_machine.h"

namespace {

using namespace forms;

// Drives a browser control on a host form and compares what its two hooks append to one log, so
// the order of frames, errors and pages is checked along with their text. Navigate only leaves a
// load pending; Do_Events carries it out, so a test that expects an entry looks after that call.
// Pages are written to the temporary machine before the events run. The later tests need no form:
// they check the functions that turn addresses into local paths and back, and the one that decides
// which addresses may open outside.
class frmHost : public Form {
 public:
  frmHost() : Form("frmHost") {
    WB.DocumentComplete = [this](bool top, const std::string& url) { log.push_back((top ? "top " : "frame ") + url); };
    WB.NavigateError = [this](const std::string& url, int status, bool& cancel) {
      log.push_back("error " + std::to_string(status) + " " + url);
      // Read each time the hook runs, so a test can change the flag between two navigations. With
      // true, the completion that would follow the error is left out.
      cancel = cancel_errors;
    };
  }
  WebBrowser WB{this, "WB"};
  std::vector<std::string> log;
  bool cancel_errors = false;
};

TEST(WebBrowser, LocalPageCompletesOnceFromTheMessageLoop) {
  ncutest::TempMachine m;
  VirtualSession s;
  m.write("C:\\Program Files\\Norvik\\update\\html\\update\\find.htm", "<html><body>x</body></html>");
  frmHost f;
  f.WB.Navigate("C:\\Program Files\\Norvik\\update\\html\\update\\find.htm");
  EXPECT_TRUE(f.Loaded());  // using the control loads its form
  EXPECT_FALSE(f.Visible);
  EXPECT_TRUE(f.WB.Busy());
  // 1 while the load is pending, 4 once the page has completed; Busy changes with it.
  EXPECT_EQ(f.WB.ReadyState(), 1);
  EXPECT_TRUE(f.log.empty());  // not while Navigate runs
  Do_Events();
  EXPECT_EQ(f.log, (std::vector<std::string>{"top C:\\Program Files\\Norvik\\update\\html\\update\\find.htm"}));
  EXPECT_FALSE(f.WB.Busy());
  EXPECT_EQ(f.WB.ReadyState(), 4);
  EXPECT_EQ(f.WB.document_html(), "<html><body>x</body></html>");
  // A second round of events and a second of virtual time would bring out a completion repeated by
  // a later message or timer; the log must stay at one entry.
  Do_Events();
  advance(1000);
  EXPECT_EQ(f.log.size(), 1u);
}

TEST(WebBrowser, OnlyTheLastNavigationCompletes) {
  ncutest::TempMachine m;
  VirtualSession s;
  m.write("C:\\a.htm", "a");
  m.write("C:\\b.htm", "b");
  frmHost f;
  f.WB.Navigate("C:\\a.htm");
  // Replaces the pending load of a.htm before any event ran, so a.htm leaves no entry. The hook
  // gets the address as it was given, not the path it was turned into.
  f.WB.Navigate("file:///C:/b.htm");
  Do_Events();
  EXPECT_EQ(f.log, (std::vector<std::string>{"top file:///C:/b.htm"}));
  f.WB.Navigate("C:\\a.htm");
  // Drops the load before the loop reaches it: the log keeps its one entry from b.htm, and the
  // control is no longer busy.
  f.WB.Stop();
  Do_Events();
  EXPECT_EQ(f.log.size(), 1u);
  EXPECT_FALSE(f.WB.Busy());
}

TEST(WebBrowser, MissingPageRaisesNavigateErrorThenCompletesUnlessCancelled) {
  ncutest::TempMachine m;
  VirtualSession s;
  frmHost f;
  f.WB.Navigate("C:\\html\\missing.htm");
  Do_Events();
  // With cancel left false both hooks run, error first, with the same address, and the document
  // that completes is empty.
  EXPECT_EQ(f.log, (std::vector<std::string>{"error 404 C:\\html\\missing.htm", "top C:\\html\\missing.htm"}));
  EXPECT_EQ(f.WB.document_html(), "");

  f.log.clear();
  f.cancel_errors = true;
  f.WB.Navigate("http://example.invalid/page.htm");  // only local pages load
  Do_Events();
  EXPECT_EQ(f.log, (std::vector<std::string>{"error 404 http://example.invalid/page.htm"}));
  EXPECT_FALSE(f.WB.Busy());
}

TEST(WebBrowser, FramesCompleteBeforeTheirPage) {
  ncutest::TempMachine m;
  VirtualSession s;
  // The tags mix upper and lower case, double, single and no quotes, and src before or after name,
  // so finding the frames must not depend on one spelling.
  m.write("C:\\site\\index.htm",
          "<HTML><FRAMESET cols=\"50%,*\"><FRAME name=top SRC=\"menu.htm\"><frame src='sub/body.htm' "
          "name=b></FRAMESET><IFRAME src=file:///C:/other/x.htm></IFRAME></HTML>");
  frmHost f;
  f.WB.Navigate("C:\\site\\index.htm");
  Do_Events();
  // Relative frame addresses are joined to the page's folder: sub/body.htm on C:\site\index.htm
  // gives C:\site\sub\body.htm. A full file address is reported as written. None of the three
  // frame files exists, yet no error entry is expected for them.
  EXPECT_EQ(f.log, (std::vector<std::string>{"frame C:\\site\\menu.htm", "frame C:\\site\\sub\\body.htm",
                                             "frame file:///C:/other/x.htm", "top C:\\site\\index.htm"}));
}

// A handler that unloads the form ends the page: nothing more is reported.
TEST(WebBrowser, UnloadingTheFormInAHandlerEndsThePage) {
  ncutest::TempMachine m;
  VirtualSession s;
  m.write("C:\\site\\index.htm", "<frameset><frame src=a.htm><frame src=b.htm></frameset>");
  frmHost f;
  // Takes the place of the hook set in the constructor. It unloads the form at the first frame, so
  // neither b.htm nor the page itself may follow in the log.
  f.WB.DocumentComplete = [&](bool top, const std::string& url) {
    f.log.push_back((top ? "top " : "frame ") + url);
    f.Unload();
  };
  f.WB.Navigate("C:\\site\\index.htm");
  Do_Events();
  EXPECT_EQ(f.log, (std::vector<std::string>{"frame C:\\site\\a.htm"}));
  EXPECT_FALSE(f.Loaded());
  EXPECT_FALSE(f.WB.Busy());

  // A form unloaded before its page loads reports nothing, and a destroyed control neither.
  f.log.clear();
  // Using the control loads the form again, so there is a pending load for Unload to drop.
  f.WB.Navigate("C:\\site\\index.htm");
  f.Unload();
  Do_Events();
  EXPECT_TRUE(f.log.empty());
  auto g = std::make_unique<frmHost>();
  g->WB.Navigate("C:\\site\\index.htm");
  // The load is still pending when the control is destroyed. Nothing is compared afterwards:
  // Do_Events must simply not reach into the freed form.
  g.reset();
  Do_Events();
}

TEST(WebBrowser, LocalPagePathForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\a\\b.htm", "C:\\a\\b.htm"},
      {"c:/a/b.htm", "c:\\a\\b.htm"},
      {"file:///C:/Program%20Files/x.htm", "C:\\Program Files\\x.htm"},
      {"file://C:\\a\\b.htm", "C:\\a\\b.htm"},
      {"FILE:///d:/cd/start.htm", "d:\\cd\\start.htm"},
      {"http://host/x.htm", ""},
      {"about:blank", ""},
      {"file:///relative/x.htm", ""},
      {"", ""},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(Local_Page_Path(url), path) << url;
}

}  // namespace

// The addresses under which the browser view serves the page root: only plain parts below
// it, found as the machine finds its files, and never a file that lies elsewhere.
TEST(WebBrowser, PagesAddressesStayInsideThePageRoot) {
  ncutest::TempMachine m;
  const std::string html = "C:\\Program Files\\Norvik\\update\\html\\";
  m.write(html + "update\\update_menu.htm", "<html/>");
  m.write(html + "한글 page.htm", "<html/>");
  m.write("C:\\Program Files\\Norvik\\update\\up_list.xml", "<root/>");
  m.write("D:\\html\\x.htm", "<html/>");
  std::filesystem::create_directory_symlink(m.host("C:\\Program Files\\Norvik\\update"), m.host(html + "out"));
  // The root outlives this call and is used by both functions below, so the test empties it at the
  // end.
  objhost::set_page_root(html);
  struct Case {
    const char* url;
    std::string path;  // "" refused
  };
  // The file is found whatever the case, but the result keeps the address's spelling:
  // UPDATE/Update_Menu.htm gives UPDATE\Update_Menu.htm, with ?x=1#top cut off. Escapes count as
  // what they decode to, so %2e%2e is refused like a plain "..", and %ED%95%9C is the one
  // character 한. The host must be exactly "pages", in any case, with no user, port or suffix.
  const std::vector<Case> cases = {
      {"ncu://pages/update/update_menu.htm", html + "update\\update_menu.htm"},
      {"ncu://pages/UPDATE/Update_Menu.htm?x=1#top", html + "UPDATE\\Update_Menu.htm"},
      {"NCU://PAGES/update/update_menu.htm", html + "update\\update_menu.htm"},
      {"ncu://pages/%ED%95%9C%EA%B8%80%20page.htm", html + "한글 page.htm"},
      {"ncu://pages/../up_list.xml", ""},
      {"ncu://pages/%2e%2e/up_list.xml", ""},
      {"ncu://pages/update/..%5C..%5Cup_list.xml", ""},
      {"ncu://pages/update//update_menu.htm", ""},
      {"ncu://pages/D:/html/x.htm", ""},
      {"ncu://pages/out/up_list.xml", ""},
      {"ncu://pages.example/update/update_menu.htm", ""},
      {"ncu://pages@example/update/update_menu.htm", ""},
      {"ncu://user@pages/update/update_menu.htm", ""},
      {"ncu://pages:8080/update/update_menu.htm", ""},
      {"ncu://other/update/update_menu.htm", ""},
      {"https://pages/update/update_menu.htm", ""},
      {"file:///C:/Program%20Files/Norvik/update/html/update/update_menu.htm", ""},
      {"ncu://pages/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pages_path_of(c.url), c.path) << c.url;

  EXPECT_EQ(pages_url_of(html + "update\\update_menu.htm"), "ncu://pages/update/update_menu.htm");
  EXPECT_EQ(pages_url_of(html + "한글 page.htm"), "ncu://pages/%ED%95%9C%EA%B8%80%20page.htm");
  EXPECT_EQ(pages_path_of(pages_url_of(html + "한글 page.htm")), html + "한글 page.htm");
  // A file above the root, one on another drive, one reached through the link, and the root
  // itself, which names no page.
  for (const std::string& outside : {std::string("C:\\Program Files\\Norvik\\update\\up_list.xml"),
                                     std::string("D:\\html\\x.htm"), html + "out\\up_list.xml", html})
    EXPECT_EQ(pages_url_of(outside), "") << outside;
  // Without a root even an address that resolved before is refused.
  objhost::set_page_root("");
  EXPECT_EQ(pages_path_of("ncu://pages/update/update_menu.htm"), "");
}

// What a refused address may open in the browser outside the machine: web addresses with a
// host only; a drive letter is no scheme of the web, and no local file or other scheme goes.
TEST(WebBrowser, OnlyWebAddressesOpenOutside) {
  const std::pair<const char*, bool> cases[] = {
      {"http://www.example.com/drivers", true},
      {"HTTPS://www.example.com/a?b=1#c", true},
      {"http://10.0.0.1:8080/x.exe", true},
      {"c:/WINDOWS/system32/regsvr32.exe", false},
      {"C:\\WINDOWS\\system32\\regsvr32.exe", false},
      {"c:setup.msi", false},
      {"file:///C:/WINDOWS/system32/calc.exe", false},
      {"\\\\server\\share\\x.exe", false},
      {"//www.example.com/x", false},
      {"http:relative.htm", false},
      {"http://", false},
      {"https:///x", false},
      {"ftp://example.com/x", false},
      {"mailto:a@example.com", false},
      {"ms-settings:windowsupdate", false},
      {"javascript:alert(1)", false},
      {"about:blank", false},
      {"ncu://pages/update/update_menu.htm", false},
      {"x.htm", false},
      {"", false},
  };
  for (const auto& [url, open] : cases) EXPECT_EQ(forms::opens_outside(url), open) << url;
}
