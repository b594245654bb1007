// The web browser control: local pages complete from the message loop, once; frames first;
// a page that is not there raises NavigateError and completes the error document.

#include "forms/WebBrowser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "forms/testing.h"
#include "temp_machine.h"

namespace {

using namespace forms;

class frmHost : public Form {
 public:
  frmHost() : Form("frmHost") {
    WB.DocumentComplete = [this](bool top, const std::string& url) { log.push_back((top ? "top " : "frame ") + url); };
    WB.NavigateError = [this](const std::string& url, int status, bool& cancel) {
      log.push_back("error " + std::to_string(status) + " " + url);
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
  EXPECT_EQ(f.WB.ReadyState(), 1);
  EXPECT_TRUE(f.log.empty());  // not while Navigate runs
  Do_Events();
  EXPECT_EQ(f.log, (std::vector<std::string>{"top C:\\Program Files\\Norvik\\update\\html\\update\\find.htm"}));
  EXPECT_FALSE(f.WB.Busy());
  EXPECT_EQ(f.WB.ReadyState(), 4);
  EXPECT_EQ(f.WB.document_html(), "<html><body>x</body></html>");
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
  f.WB.Navigate("file:///C:/b.htm");
  Do_Events();
  EXPECT_EQ(f.log, (std::vector<std::string>{"top file:///C:/b.htm"}));
  f.WB.Navigate("C:\\a.htm");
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
  m.write("C:\\site\\index.htm",
          "<HTML><FRAMESET cols=\"50%,*\"><FRAME name=top SRC=\"menu.htm\"><frame src='sub/body.htm' "
          "name=b></FRAMESET><IFRAME src=file:///C:/other/x.htm></IFRAME></HTML>");
  frmHost f;
  f.WB.Navigate("C:\\site\\index.htm");
  Do_Events();
  EXPECT_EQ(f.log, (std::vector<std::string>{"frame C:\\site\\menu.htm", "frame C:\\site\\sub\\body.htm",
                                             "frame file:///C:/other/x.htm", "top C:\\site\\index.htm"}));
}

// A handler that unloads the form ends the page: nothing more is reported.
TEST(WebBrowser, UnloadingTheFormInAHandlerEndsThePage) {
  ncutest::TempMachine m;
  VirtualSession s;
  m.write("C:\\site\\index.htm", "<frameset><frame src=a.htm><frame src=b.htm></frameset>");
  frmHost f;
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
  f.WB.Navigate("C:\\site\\index.htm");
  f.Unload();
  Do_Events();
  EXPECT_TRUE(f.log.empty());
  auto g = std::make_unique<frmHost>();
  g->WB.Navigate("C:\\site\\index.htm");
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
