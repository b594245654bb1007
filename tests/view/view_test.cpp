// The pages in the browser view of a display: update_menu.htm of the sample notebook shown in
// the browser engine, its list-and-setup control made through the web channel by the same
// object host as headless, the checklist's window placed over the <object>'s box, a job run
// from the page and a row clicked on the screen; and the pages and documents that get no
// object (another scheme, a look-alike host, a page outside the page root).

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWheelEvent>
#include <QWidget>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../pagecontrols/setupctl_fixture.h"
#include "forms/WebBrowser.h"
#include "forms/backend.h"
#include "forms/qt/display.h"
#include "objhost/host.h"
#include "objhost/server.h"
#include "platform/events.h"
#include "platform/text.h"
#include "programs.h"
#include "update_server.h"
#include "view_fixture.h"

namespace {

using namespace setupctltest;

constexpr const char* kHtml = "C:\\Program Files\\Norvik\\update\\html\\";
constexpr const char* kOcx = "C:\\Program Files\\Norvik\\update\\setupctl.ocx";
using viewtest::View_Wait;

std::string Source_File(const std::string& rel) {
  std::ifstream in(std::string(NCU_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

objhost::HRESULT Install_Ocx(const ncutest::TempMachine& m) {
  const auto to = m.host(kOcx);
  std::filesystem::create_directories(to.parent_path());
  std::filesystem::copy_file(ncutest::bin_path("setupctl.ocx"), to, std::filesystem::copy_options::overwrite_existing);
  void* h = ::dlopen(to.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return objhost::CO_E_ERRORINDLL;
  auto fn = reinterpret_cast<objhost::RegisterFn>(::dlsym(h, "DllRegisterServer"));
  ::setenv("NCU_ELEVATED", "1", 1);
  const objhost::HRESULT hr = fn ? fn() : objhost::CO_E_ERRORINDLL;
  ::unsetenv("NCU_ELEVATED");
  return hr;
}

std::vector<std::string> Refused_Urls() {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("page", "action", "navigation refused"))
    out.push_back(plat::event_field(e, "url"));
  return out;
}

std::vector<std::string> Shell_Opened() {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("shell_open")) out.push_back(plat::event_field(e, "file"));
  return out;
}

// The sample notebook with the pages, the list-and-setup control and an item list of the
// sample catalogue (the first video driver needs the network driver first), the main window
// shown with a browser that fills it.
class Menu_View {
 public:
  Menu_View() : t(Source_File("data/profiles/korean-notebook/machine.ini")) {
    EXPECT_EQ(Install_Ocx(t.machine), objhost::S_OK);
    for (const char* f : {"ncu.js", "page.js", "texts.xml", "style.css", "update/update_menu.htm",
                          "update/update_menu.js", "update/update_find.htm", "update/update_find.js"}) {
      std::string win = std::string(kHtml) + f;
      for (auto& ch : win)
        if (ch == '/') ch = '\\';
      t.machine.write(win, Source_File(std::string("pages/") + f));
    }
    server.put("/drvdata/check.dat", "ok");
    common::Center_Ini_Write("userinfo", "sitename", server.url());
    std::string down = Source_File("data/server/catalogue.xml");
    const size_t at = down.find("up_listid=\"080301_D_VGA\"");
    const size_t cond = down.find("up_condition=\"0\"", at);
    down.replace(cond, 16, "up_condition=\"080305_D_LAN\"");
    t.machine.write(std::string(kInst) + "up_down.xml", down);
    std::vector<Item> items;
    for (const char* id : {"080301_D_VGA", "080302_W_KB900001", "080303_W_KB900002", "080305_D_LAN", "080306_D_VGA",
                           "080307_W_KB900003"})
      items.push_back({id, "0", "NETWORK"});
    t.list(items);
    objhost::set_page_root(kHtml);
    main.Width = 9135;
    main.Height = 7200;
    browser.Move(0, 0, 9135, 7200);
    main.Move(600, 600);
    main.Show();
  }
  ~Menu_View() { objhost::set_page_root(""); }

  // Opens a page of html\ and waits for its document.
  bool open(const std::string& rel) {
    browser.Navigate(std::string(kHtml) + rel);
    return View_Wait([&] { return browser.ReadyState() == 4; });
  }

  std::string webselect_of(const std::string& id) const {
    for (const auto& s : t.webselect())
      if (plat::istarts_with(s, id + "=")) return s.substr(id.size() + 1);
    return "?";
  }

  ncutest::UpdateServer server;
  Control_Machine t;
  forms::Form main{"frmMain"};
  forms::WebBrowser browser{&main, "WB1"};
};

class BrowserView : public viewtest::View_Test {};

TEST_F(BrowserView, MenuPageDrivesTheListThroughTheChannel) {
  Menu_View v;
  ASSERT_TRUE(v.open("update\\update_menu.htm"));
  ASSERT_NE(v.browser.view(), nullptr);
  QWebEnginePage* page = forms::qt::web_page_of(v.browser);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->url().toString().toStdString(), "ncu://pages/update/update_menu.htm");

  // The control made from the <object>, its count asked by the page's script.
  ASSERT_TRUE(View_Wait([&] { return v.browser.text("count") == "Selected: 0"; })) << v.browser.text("count");
  forms::Form* list = forms::Find_Form("tessalyausetup");
  ASSERT_NE(list, nullptr);

  // Its window sits over the <object>'s box of the page, inside the view.
  QWidget* view = forms::qt::web_widget_of(v.browser);
  ASSERT_NE(view, nullptr);
  QWidget* w = forms::qt::window_of(*list);
  ASSERT_TRUE(View_Wait([&] { return w && w->isVisible(); }));
  EXPECT_EQ(w->parentWidget(), view);
  const std::string box = v.browser.eval(
      "var r = document.getElementById('setup').getBoundingClientRect();"
      "[r.left, r.top, r.width, r.height].map(Math.round).join()");
  EXPECT_EQ(box, std::to_string(w->x()) + "," + std::to_string(w->y()) + ",434,204");

  // It follows the page: scrolled (the page made longer than the view first), pushed down by
  // content above it, hidden with its element; and the view follows its control.
  const int top = w->y();
  v.browser.eval("document.body.style.paddingBottom = '600px'; window.scrollTo(0, 40)");
  EXPECT_TRUE(View_Wait([&] { return w->y() == top - 40; }, 5000)) << w->y();
  v.browser.eval(
      "window.scrollTo(0, 0); document.body.style.paddingBottom = '';"
      "document.body.style.paddingTop = '100px'");
  EXPECT_TRUE(View_Wait([&] { return w->y() == top + 100; }, 5000)) << w->y();
  v.browser.eval("document.getElementById('setup').style.display = 'none'");
  EXPECT_TRUE(View_Wait([&] { return !w->isVisible(); }, 5000));
  v.browser.eval("document.getElementById('setup').style.display = ''; document.body.style.paddingTop = ''");
  EXPECT_TRUE(View_Wait([&] { return w->isVisible() && w->y() == top; }, 5000)) << w->y();
  v.browser.Height = 6000;
  EXPECT_TRUE(View_Wait([&] { return view->height() == 400; }, 5000)) << view->height();

  // A job from the page: Select all, then the count.
  ASSERT_TRUE(v.browser.click("selectAll"));
  ASSERT_TRUE(View_Wait([&] { return v.browser.text("count") == "Selected: 6"; })) << v.browser.text("count");
  EXPECT_EQ(v.webselect_of("080307_W_KB900003"), "1");

  // A row clicked on the screen: the last Windows update (no other needs it) is cleared. It
  // lies below the list's box: the wheel scrolls the list to its end first.
  auto* title = list->Controls("lbl_Title", 5);
  ASSERT_NE(title, nullptr);
  const forms::Control* canvas = list->Controls("Picture1");
  ASSERT_TRUE(forms::qt::wait_painted(w->window()));
  for (int i = 0; i < 40; ++i) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
  }
  const int scrolled = std::max(0, list->Height / forms::TwipsPerPixel - w->height());
  forms::qt::click_at(w, (canvas->Left + title->Left + 300) / forms::TwipsPerPixel,
                      (canvas->Top + title->Top + title->Height / 2) / forms::TwipsPerPixel - scrolled);
  View_Wait([&] { return v.webselect_of("080307_W_KB900003") == "0"; }, 5000);
  EXPECT_EQ(v.webselect_of("080307_W_KB900003"), "0");
  // The page asks again, with a by-reference argument on the way (a row's title).
  v.browser.eval(
      "ncu.page(function* () {"
      "  var s = yield ncu.object('setup');"
      "  var n = yield ncu.call(s, 'Get_File_Count');"
      "  document.getElementById('count').textContent = 'Selected: ' + n;"
      "})");
  ASSERT_TRUE(View_Wait([&] { return v.browser.text("count") == "Selected: 5"; })) << v.browser.text("count");
  EXPECT_TRUE(v.browser.script_errors().empty()) << v.browser.script_errors().front();
}

// Navigations that leave the page root, by the program or by the page, in the top document or
// in a frame: refused and logged; nothing of them is loaded, so they get no object, and the
// page on show stays with its objects. Only a web address of the top document that a person's
// click asked for goes to the browser outside the machine, once per click; a local program,
// file or any other scheme never does, clicked or not, nor anything a frame asks for.
TEST_F(BrowserView, PagesElsewhereAreRefusedAndGetNoObject) {
  Menu_View v;
  const std::string evil =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
      "<object id=\"setup\" classid=\"clsid:8D2B6C40-3F71-4E5A-9C1D-5A7E00000001\" width=\"10\" height=\"10\">"
      "<param name=\"UpSetup\" value=\"start\"/></object></body></html>";
  const std::string outside = std::string(kInst) + "evil.htm";
  v.t.machine.write(outside, evil);
  v.server.put("/evil.htm", evil);
  ASSERT_TRUE(v.open("update\\update_menu.htm"));
  ASSERT_TRUE(View_Wait([&] { return v.browser.text("count") == "Selected: 0"; }));
  QWebEnginePage* page = forms::qt::web_page_of(v.browser);
  QWidget* view = forms::qt::web_widget_of(v.browser);
  ASSERT_TRUE(page && view);
  ASSERT_TRUE(forms::qt::wait_painted(view->window()));
  const QUrl shown = page->url();

  const std::string web = v.server.url() + "/evil.htm";
  auto from_page = [&](const std::string& js) { return [&v, js] { v.browser.eval(js); }; };
  // A link at the page's top left corner, clicked by a person with the mouse.
  auto clicked_link = [&](const std::string& href) {
    return [&v, view, href] {
      v.browser.eval(
          "var a = document.getElementById('probe') || document.createElement('a'); a.id = 'probe';"
          "a.textContent = 'link'; a.style.position = 'fixed'; a.style.left = '0'; a.style.top = '0';"
          "a.style.font = '40px sans-serif'; a.style.background = 'white'; a.style.zIndex = '9';"
          "a.setAttribute('href', '" +
          href + "'); document.body.appendChild(a); 1");
      QWidget* target = view->focusProxy() ? view->focusProxy() : view;
      QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    };
  };
  struct Case {
    const char* how;
    std::function<void()> act;
    std::string refused;  // as the log names it; "" where the engine itself stops it
    bool shell;           // handed to the browser outside the machine
  };
  const std::vector<Case> cases = {
      {"program, outside the page root", [&] { v.browser.Navigate(outside); }, outside, false},
      {"program, web address", [&] { v.browser.Navigate(web); }, web, false},
      {"page script, web address", from_page("location.href = '" + web + "'"), web, false},
      {"page, look-alike host", from_page("location.href = 'ncu://pages.example/update/update_menu.htm'"),
       "ncu://pages.example/update/update_menu.htm", false},
      {"frame, web address",
       from_page("var f = document.createElement('iframe'); f.src = '" + web + "'; document.body.appendChild(f); 1"),
       web, false},
      {"object and embed, web address",
       from_page("var o = document.createElement('object'); o.setAttribute('data', '" + web +
                 "'); document.body.appendChild(o); var e = document.createElement('embed'); e.setAttribute('src', '" +
                 web + "'); document.body.appendChild(e); 1"),
       "", false},
      {"click, a program by its drive", clicked_link("c:/WINDOWS/system32/regsvr32.exe"),
       "c:/WINDOWS/system32/regsvr32.exe", false},
      {"click, a local file", clicked_link("file:///C:/Program%20Files/Norvik/update/evil.htm"), "", false},
      {"click, a web address", clicked_link(web), web, true},
      // The click was used: the page cannot open another address on it.
      {"page script after the click", from_page("location.href = '" + web + "'"), web, false},
      {"click, a web address again", clicked_link(web), web, true},
  };
  auto count = [](const std::vector<std::string>& all, const std::string& url) {
    return std::count(all.begin(), all.end(), url);
  };
  for (const auto& c : cases) {
    const auto refused = count(Refused_Urls(), c.refused);
    const size_t opened = Shell_Opened().size();
    c.act();
    if (!c.refused.empty()) {
      EXPECT_TRUE(View_Wait([&] { return count(Refused_Urls(), c.refused) > refused; })) << c.how;
    }
    View_Wait([] { return false; }, c.refused.empty() ? 1000 : 100);  // an open follows its refusal at once
    const auto now_opened = Shell_Opened();
    EXPECT_EQ(now_opened.size(), opened + (c.shell ? 1 : 0)) << c.how;
    if (c.shell && now_opened.size() == opened + 1) {
      EXPECT_EQ(now_opened.back(), web) << c.how;
    }
    EXPECT_EQ(page->url(), shown) << c.how;
  }
  // Nothing of them was fetched, and the page's own object still answers.
  EXPECT_TRUE(v.server.requests("/evil.htm").empty());
  v.browser.eval(
      "ncu.page(function* () {"
      "  var s = yield ncu.object('setup');"
      "  document.getElementById('count').textContent = 'Still: ' + (yield ncu.call(s, 'Get_File_Count'));"
      "})");
  EXPECT_TRUE(View_Wait([&] { return v.browser.text("count") == "Still: 0"; })) << v.browser.text("count");

  // The page reads no file of the host, nor anything of its scheme outside html\.
  for (const std::string url : {"file:///etc/hostname", "ncu://pages/../up_list.xml", "ncu://pages/%2e%2e/up_list.xml",
                                "ncu://pages/update/update_menu.js"}) {
    const std::string got = v.browser.eval(
        "(function () { var x = new XMLHttpRequest(); try { x.open('GET', '" + url +
        "', false); x.send(); return x.status + ':' + x.responseText.length; } catch (e) { return 'refused'; } })()");
    if (url == "ncu://pages/update/update_menu.js")
      EXPECT_TRUE(plat::istarts_with(got, "200:")) << url << " " << got;
    else
      EXPECT_EQ(got, "refused") << url;
  }
}

// The display ends before the process does: the browser engine goes while Qt is whole.
class Display_End : public ::testing::Environment {
 public:
  void TearDown() override { forms::qt::stop_display(); }
};
const auto* const g_display_end = ::testing::AddGlobalTestEnvironment(new Display_End);

}  // namespace
