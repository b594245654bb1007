// Calls through the web channel answer as the headless runtime answers: one page of the
// fixture library's classes run both ways gives the same results (by-reference and left-out
// arguments, failures with their numbers, a stale object, texts and numbers on the wire, the
// <object>'s box); and while a member waits, further calls of the page are served. A page
// being replaced reaches no object of the page after it, and its control's window never
// leaves the view for the screen.

#include <QEvent>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include "../objhost/page_host.h"
#include "forms/WebBrowser.h"
#include "forms/backend.h"
#include "forms/qt/display.h"
#include "platform/events.h"
#include "platform/text.h"
#include "programs.h"
#include "view_fixture.h"

namespace {

using viewtest::View_Wait;

// Every result goes into #out, "|" between them; "done" ends it.
constexpr const char* kCallsPage = R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>calls</title>
<script type="text/javascript" src="ncu.js"></script></head>
<body><p id="out"></p>
<object id="nav" classid="clsid:5E0C1A10-7B1E-4C55-9D61-0A1F00000002" width="120" height="40"></object>
<script type="text/javascript" src="calls.js"></script></body></html>
)";

constexpr const char* kCallsScript = R"(
var results = [];
function put(t) { results.push(t); }
function failure(e) { return 'error ' + (e.number >>> 0).toString(16); }
ncu.page(function* () {
  var a = yield ncu.create('pagefixture.Args');
  var n = ncu.ref(4), s = ncu.ref('x');
  yield ncu.call(a, 'Bump', n, s);
  put('bump ' + n.value + ' ' + s.value);
  put('opt ' + (yield ncu.call(a, 'Opt', 'a')));
  var c = ncu.ref('in');
  put('opt3 ' + (yield ncu.call(a, 'Opt', 'a', 7, c)) + ' ' + c.value);
  put('i4 ' + (yield ncu.call(a, 'TakeI4', -2147483648)));
  put('any ' + (yield ncu.call(a, 'Any', 2.5)) + ' ' + (yield ncu.call(a, 'Any', true)) + ' ' +
      (yield ncu.call(a, 'Any', null)));
  put('text ' + (yield ncu.call(a, 'TakeText', '\uD55C\uAE00 "q" <&>')));
  yield ncu.put(a, 'Name', 'named');
  put('name ' + (yield ncu.get(a, 'Name')));
  var tries = [['FailWith', -2147024894], ['Fail'], ['NoSuch'], ['TakeI2', 'x'], ['TakeI2', 70000]];
  for (var i = 0; i < tries.length; ++i) {
    try { yield ncu.call.apply(null, [a].concat(tries[i])); put('no error'); } catch (e) { put(failure(e)); }
  }
  try { yield ncu.call({ id: 999 }, 'Log', 'stale'); put('no error'); } catch (e) { put(failure(e)); }
  try { yield ncu.create('pagefixture.Unsafe'); put('no error'); } catch (e) { put(failure(e)); }
  var nav = yield ncu.object('nav');
  put('box ' + (yield ncu.get(nav, 'Width')));
  put('file ' + (yield ncu.read('html\\calls.htm')).length);
  try { yield ncu.read('..\\..\\x.txt'); put('no error'); } catch (e) { put(failure(e)); }
  document.getElementById('out').textContent = results.join('|') + '|done';
});
)";

// Holds the engine's request for one page until released; every other request of the scheme
// goes to the view's own handler. While it is held, the page that asked for it is loading and
// the page before it still runs.
class Held_Page : public QWebEngineUrlSchemeHandler {
 public:
  Held_Page(QWebEngineProfile* profile, QString file) : profile_(profile), file_(std::move(file)) {
    real_ = const_cast<QWebEngineUrlSchemeHandler*>(profile_->urlSchemeHandler("ncu"));
    profile_->removeUrlSchemeHandler(real_);
    profile_->installUrlSchemeHandler("ncu", this);
  }
  ~Held_Page() override {
    release();
    profile_->removeUrlSchemeHandler(this);
    profile_->installUrlSchemeHandler("ncu", real_);
  }
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    if (!released_ && job->requestUrl().fileName() == file_) {
      held_.push_back(job);
      return;
    }
    real_->requestStarted(job);
  }
  size_t held() const { return held_.size(); }
  void release() {
    released_ = true;
    for (const auto& job : held_)
      if (job) real_->requestStarted(job);
    held_.clear();
  }

 private:
  QWebEngineProfile* profile_;
  QString file_;
  QWebEngineUrlSchemeHandler* real_ = nullptr;
  std::vector<QPointer<QWebEngineUrlRequestJob>> held_;
  bool released_ = false;
};

// A page with an <object> of the fixture's Args class (id "bobj") and a script of its own.
std::string Bobj_Page(const std::string& script) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><script type="text/javascript" src="ncu.js"></script></head>
<body><p id="out"></p>
<object id="bobj" classid="clsid:5E0C1A10-7B1E-4C55-9D61-0A1F00000001" width="0" height="0"></object>
<script type="text/javascript" src=")" +
         script + R"("></script></body></html>
)";
}

class Calls : public viewtest::View_Test {
 protected:
  void SetUp() override {
    View_Test::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(host.registered, objhost::S_OK);
    host.our_file("ncu.js");
    host.page("calls.htm", kCallsPage);
    host.page("calls.js", kCallsScript);
    main.Width = 6000;
    main.Height = 4500;
    browser.Move(0, 0, 6000, 4500);
  }

  // The page opens before its window shows, as the main program's first page does.
  std::string run(forms::WebBrowser& b) {
    b.Navigate(std::string(pagetest::kHtml) + "calls.htm");
    if (&b == &browser) main.Show();
    View_Wait([&] { return plat::iends_with(b.text("out"), "done"); });
    return b.text("out");
  }

  pagetest::PageHost host;
  forms::Form main{"frmMain"};
  forms::WebBrowser browser{&main, "WB1"};
};

TEST_F(Calls, TheViewAnswersAsTheHeadlessRuntime) {
  forms::Form hidden{"frmPool"};
  forms::WebBrowser headless{&hidden, "WB"};
  headless.set_hidden_page(true);
  const std::string expected = run(headless);
  ASSERT_EQ(headless.view(), nullptr);
  ASSERT_TRUE(plat::iends_with(expected, "done")) << expected;
  // The headless box is the <object>'s width; the view's is where the engine laid it out.
  EXPECT_NE(expected.find("|box 120|"), std::string::npos) << expected;

  const std::string shown = run(browser);
  ASSERT_NE(browser.view(), nullptr);
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(browser.script_errors().empty()) << browser.script_errors().front();
}

// The page asks for a long wait and, before its answer, for another call: the second is served
// inside the first member's wait, as the display's events run there.
TEST_F(Calls, CallsAreServedDuringAMembersWait) {
  host.page("wait.htm", R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><script type="text/javascript" src="ncu.js"></script></head>
<body><p id="out"></p><script type="text/javascript" src="wait.js"></script></body></html>
)");
  host.page("wait.js", R"(
var a = null, done = [];
function mark(t) { done.push(t); document.getElementById('out').textContent = done.join(','); }
ncu.page(function* () {
  a = yield ncu.create('pagefixture.Args');
  ncu.page(function* () { yield ncu.call(a, 'Wait', 60000); mark('waited'); });
  ncu.page(function* () { yield ncu.call(a, 'Log', 'during'); mark('logged'); });
});
)");
  browser.Navigate(std::string(pagetest::kHtml) + "wait.htm");
  main.Show();
  ASSERT_TRUE(View_Wait([&] { return browser.text("out") == "logged,waited"; })) << browser.text("out");
  EXPECT_EQ(pagetest::fixture_events(),
            (std::vector<std::string>{"created:Args", "wait start", "log:during", "wait end"}));
}

// A control that sends its page elsewhere during a call: the navigation waits until the call
// has returned; the replaced page's control gets Hide, then Terminate, and is released. The
// window's unload ends the page on show the same way.
TEST_F(Calls, NavigationWaitsForTheCallAndEndsThePagesControls) {
  const char* nav_page = R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><script type="text/javascript" src="ncu.js"></script></head>
<body><object id="nav" classid="clsid:5E0C1A10-7B1E-4C55-9D61-0A1F00000002" width="50" height="20"></object>
<script type="text/javascript" src="%s"></script></body></html>
)";
  auto page_with = [&](const char* script) {
    std::string p = nav_page;
    p.replace(p.find("%s"), 2, script);
    return p;
  };
  host.page("nav.htm", page_with("nav.js"));
  host.page("nav.js",
            "ncu.page(function* () { var n = yield ncu.object('nav'); yield ncu.call(n, 'Go', 'next.htm'); });");
  host.page("stay.htm", page_with("stay.js"));
  host.page("stay.js", "");
  host.page("next.htm", R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><body><p id="out">next</p></body></html>
)");
  main.Show();
  browser.Navigate(std::string(pagetest::kHtml) + "nav.htm");
  ASSERT_TRUE(View_Wait([&] {
    return plat::iends_with(browser.LocationURL(), "next.htm") && browser.ReadyState() == 4 &&
           browser.text("out") == "next";
  }));
  EXPECT_EQ(pagetest::fixture_events(), (std::vector<std::string>{"created:Nav", "show", "show end", "go:next.htm",
                                                                  "hide", "terminate", "released:Nav"}));

  browser.Navigate(std::string(pagetest::kHtml) + "stay.htm");
  ASSERT_TRUE(
      View_Wait([&] { return plat::iends_with(browser.LocationURL(), "stay.htm") && browser.ReadyState() == 4; }));
  main.Unload();
  EXPECT_TRUE(View_Wait([&] { return pagetest::fixture_events().back() == "released:Nav"; }, 5000));
  const auto events = pagetest::fixture_events();
  EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()),
            (std::vector<std::string>{"show end", "hide", "terminate", "released:Nav"}));
}

// Pages one after another, as a person goes through the main window: each page, whichever came
// before it, has its host from its first script on, and its calls are answered. One page's
// control sends it on from its Show while messages run: that page is shown first, and the
// next page loads once, as a plain navigation.
TEST_F(Calls, PagesInARowEachHaveTheirHost) {
  const char* row_page = R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>%s</title>
<script type="text/javascript" src="ncu.js"></script>
<script type="text/javascript" src="row.js"></script></head>
<body><p id="out"></p>%o</body></html>
)";
  auto row = [&](const std::string& name, const std::string& object = "") {
    std::string p = row_page;
    p.replace(p.find("%s"), 2, name);
    p.replace(p.find("%o"), 2, object);
    host.page(name, p);
  };
  // The page's first call goes out from its first script, before the page has loaded; the
  // page's own script follows the bridge's (the same ncu.js as headless).
  host.page("row.js", R"(
ncu.page(function* () {
  var a = yield ncu.create('pagefixture.Args');
  var n = ncu.ref(4), s = ncu.ref('x');
  yield ncu.call(a, 'Bump', n, s);
  var nav = performance.getEntriesByType('navigation')[0];
  document.getElementById('out').textContent = n.value + s.value + ' ' + (nav ? nav.type : '?');
});
)");
  for (const char* name : {"a.htm", "b.htm", "c.htm", "d.htm"}) row(name);
  row("go.htm",
      "<object id=\"nav\" classid=\"clsid:5E0C1A10-7B1E-4C55-9D61-0A1F00000002\" width=\"0\" height=\"0\">"
      "<param name=\"Target\" value=\"d.htm\"/><param name=\"Pump\" value=\"1\"/></object>");
  main.Show();

  std::vector<std::string> committed;
  QObject listening;  // goes before the list does
  auto follow = [&] {
    QWebEnginePage* page = forms::qt::web_page_of(browser);
    if (page)
      QObject::connect(page, &QWebEnginePage::urlChanged, &listening,
                       [&committed](const QUrl& u) { committed.push_back(u.fileName().toStdString()); });
    return page != nullptr;
  };
  struct Step {
    const char* open;
    const char* shown;  // the page that ends up on show
  };
  const std::vector<Step> steps = {{"a.htm", "a.htm"},  {"b.htm", "b.htm"}, {"c.htm", "c.htm"}, {"a.htm", "a.htm"},
                                   {"go.htm", "d.htm"}, {"b.htm", "b.htm"}, {"d.htm", "d.htm"}};
  bool following = false;
  for (const Step& s : steps) {
    const size_t before = committed.size();
    browser.Navigate(std::string(pagetest::kHtml) + s.open);
    if (!following) following = follow();
    const bool done = View_Wait([&] {
      return browser.ReadyState() == 4 && plat::iends_with(browser.LocationURL(), s.shown) &&
             !browser.text("out").empty();
    });
    ASSERT_TRUE(done) << s.open << ": " << browser.LocationURL() << " " << browser.text("out");
    EXPECT_EQ(browser.text("out"), "5x! navigate") << s.open;
    EXPECT_EQ(browser.eval("document.title"), s.shown) << s.open;
    if (following) {
      // Each page asked for is shown once, the page that sent the browser on first.
      std::vector<std::string> seen(committed.begin() + static_cast<long>(before), committed.end());
      std::vector<std::string> want{s.open};
      if (std::string(s.open) != s.shown) want.push_back(s.shown);
      EXPECT_EQ(seen, want) << s.open;
    }
  }
  EXPECT_TRUE(browser.script_errors().empty()) << browser.script_errors().front();
  EXPECT_TRUE(ncutest::events_of("page", "action", "script error").empty());
  // The navigation waited for Show to end; the control went with its page.
  std::vector<std::string> nav;
  for (const auto& e : pagetest::fixture_events())
    if (plat::iends_with(e, ":d.htm")) nav.push_back(e);
  EXPECT_EQ(nav, (std::vector<std::string>{"show:d.htm", "show end:d.htm", "hide:d.htm", "terminate:d.htm"}));
}

// A page goes on calling its object while it is being replaced: the next page's objects are
// made and its load asked for, and the old document runs until the next one commits (held
// here until the old page's calls have been seen). The old page's calls are dropped as a
// leaving page's, never answered by the next page's objects; the next page's calls are.
TEST_F(Calls, ALeavingPageReachesNoObjectOfTheNext) {
  host.page("a.htm", Bobj_Page("a.js"));
  host.page("a.js", R"(
ncu.page(function* () {
  var o = yield ncu.object('bobj');
  yield ncu.call(o, 'Log', 'A on show');
  document.getElementById('out').textContent = 'A';
});
function poll() {
  ncu.page(function* () { var o = yield ncu.object('bobj'); yield ncu.call(o, 'Log', 'A polls'); });
}
function leave() { setInterval(poll, 4); location.href = 'b.htm'; return 1; }
)");
  host.page("b.htm", Bobj_Page("b.js"));
  host.page("b.js", R"(
ncu.page(function* () {
  var o = yield ncu.object('bobj');
  yield ncu.call(o, 'Log', 'B');
  document.getElementById('out').textContent = 'B';
});
)");
  browser.Navigate(std::string(pagetest::kHtml) + "a.htm");
  main.Show();
  ASSERT_TRUE(View_Wait([&] { return browser.text("out") == "A"; })) << browser.text("out");
  QWebEnginePage* page = forms::qt::web_page_of(browser);
  ASSERT_NE(page, nullptr);
  auto dropped = [] {
    int n = 0;
    for (const auto& e : ncutest::events_of("page", "action", "call dropped"))
      n += plat::iends_with(plat::event_field(e, "document"), "a.htm");
    return n;
  };
  {
    Held_Page held(page->profile(), "b.htm");
    ASSERT_EQ(browser.eval("leave()"), "1");
    EXPECT_TRUE(View_Wait([&] { return held.held() == 1 && dropped() >= 3; }))
        << held.held() << " held, " << dropped() << " dropped";
  }
  ASSERT_TRUE(View_Wait([&] { return browser.text("out") == "B"; })) << browser.text("out");

  // From the next page's object on, only the next page's call.
  const auto events = pagetest::fixture_events();
  const auto first = std::find(events.begin(), events.end(), "created:Args");
  ASSERT_NE(first, events.end());
  const auto next = std::find(first + 1, events.end(), "created:Args");
  ASSERT_NE(next, events.end());
  const std::vector<std::string> after(next, events.end());
  EXPECT_EQ(std::count(after.begin(), after.end(), "log:A polls"), 0);
  EXPECT_EQ(std::count(after.begin(), after.end(), "log:B"), 1);
  EXPECT_TRUE(ncutest::events_of("objhost", "action", "refused").empty());
  EXPECT_TRUE(browser.script_errors().empty()) << browser.script_errors().front();
}

// A control whose Hide lets messages run (as the list control's does) while its page ends: its
// window leaves the view and stays hidden, never shown meanwhile as a window of its own at the
// screen's corner.
TEST_F(Calls, AnEndingPagesControlNeverShowsAsAWindow) {
  host.page("ctl.htm", R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><script type="text/javascript" src="ncu.js"></script></head>
<body><object id="nav" classid="clsid:5E0C1A10-7B1E-4C55-9D61-0A1F00000002" width="120" height="40">
<param name="Pump" value="1"/></object></body></html>
)");
  host.page("after.htm", R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><body><p id="out">after</p></body></html>
)");
  browser.Navigate(std::string(pagetest::kHtml) + "ctl.htm");
  main.Show();
  forms::Form* control = nullptr;
  QPointer<QWidget> w;
  ASSERT_TRUE(View_Wait([&] {
    control = forms::Find_Form("Nav_Control");
    w = control ? forms::qt::window_of(*control) : nullptr;
    return w && w->isVisible();
  }));
  ASSERT_FALSE(w->isWindow());

  struct Watch : QObject {
    int shown_alone = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && static_cast<QWidget*>(o)->isWindow()) ++shown_alone;
      return false;
    }
  } watch;
  w->installEventFilter(&watch);
  browser.Navigate(std::string(pagetest::kHtml) + "after.htm");
  ASSERT_TRUE(View_Wait([&] { return browser.text("out") == "after"; }));
  ASSERT_TRUE(View_Wait([&] { return pagetest::fixture_events().back() == "released:Nav"; }));
  EXPECT_EQ(watch.shown_alone, 0);
  if (w) w->removeEventFilter(&watch);
}

}  // namespace
