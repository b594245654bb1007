// The headless page runtime with the page fixture library: document order, DocumentComplete
// after the scripts, page timers inside a library's wait, re-entrant calls, posted
// navigation with Hide and Terminate, stale objects, failing calls as exceptions, the site
// lock. Every case runs with answers at once and with answers from the next Do_Events.

#include <gtest/gtest.h>

#include "common/frmPool.h"
#include "forms/WebBrowser.h"
#include "forms/forms.h"
#include "page_host.h"

namespace {

using pagetest::PageHost;

// Takes the 36 characters after the first of clsid, which drops an opening brace and whatever
// follows the GUID, because the classid attribute carries the bare form:
// clsid:5E0C1A10-7B1E-4C55-9D61-0A1F00000001 in the refusal test below. The width of 120 is fixed
// here, and the document order test reads it back as the control's Width. params goes in as raw
// markup, so it has to be well-formed.
std::string object_tag(const char* id, const char* clsid, const std::string& params = "") {
  return std::string("<object id=\"") + id + "\" classid=\"clsid:" + std::string(clsid).substr(1, 36) +
         "\" width=\"120\">" + params + "</object>";
}

// The bool parameter chooses when the object host answers: false at once, inside the request, true
// from a later turn of the loop. The constructor sets this mode and the DocumentComplete handler
// before a test navigates, so the first page already runs under both. Where the mode changes the
// outcome, a test branches on GetParam(); elsewhere the same result must hold for both.
class PageRuntime : public ::testing::TestWithParam<bool> {
 protected:
  PageRuntime() {
    host.our_file("ncu.js");
    frm.Load();
    WB.async_answers(GetParam());
    // Completions that are not of the top page are ignored, so completed holds one address per
    // finished page. The text of "out" is copied at that moment, because with later answers the
    // page may still change it afterwards; a test can then tell what was there at completion from
    // what came after.
    WB.DocumentComplete = [this](bool top, const std::string& url) {
      if (!top) return;
      completed.push_back(url);
      text_at_complete = WB.text("out");
    };
  }
  std::string page_path(const std::string& name) const { return std::string(pagetest::kHtml) + name; }
  // Navigates and lets the loop run until the page has completed (and a little longer).
  void open(const std::string& name) {
    // Navigation is posted, so the page loads within advance, not within Navigate. The 500 ms also
    // cover the timers and the 200 ms wait of the pages opened this way; a page with longer timers
    // needs a further advance.
    WB.Navigate(page_path(name));
    forms::advance(500);
  }
  // The object host's refusals: "request|class|member|file|reason|hresult" each.
  static std::vector<std::string> refusals() {
    std::vector<std::string> out;
    // Each row keeps its five bars even when a field is empty, so a position always means the same
    // field. A refused call of Log without class or file reads call||Log||reason|hresult. The last
    // field gets no bar after it.
    for (const auto& e : ncutest::events_of("objhost", "action", "refused")) {
      std::string row;
      for (const char* f : {"request", "class", "member", "file", "reason"}) row += plat::event_field(e, f) + "|";
      out.push_back(row + plat::event_field(e, "hresult"));
    }
    return out;
  }
  // ncu.js comes before head, so scripts passed in head or body can use it while they load. Its
  // address is relative, so this helper suits pages that have ncu.js beside them; pages in a
  // subfolder write their own markup.
  static std::string page(const std::string& body, const std::string& head = "") {
    return "<html><head><script src=\"ncu.js\"></script>" + head + "</head><body>" + body + "</body></html>";
  }

  // Declaration order matters: host is built first and destroyed last, so the form and the view
  // live entirely within the machine and fixture library it provides. frm has to precede WB, which
  // takes its address.
  PageHost host;
  forms::Form frm{"frmPage"};
  forms::WebBrowser WB{&frm, "WB"};
  std::vector<std::string> completed;
  std::string text_at_complete;
};

TEST_P(PageRuntime, DocumentOrderThenOnloadThenDocumentComplete) {
  // The first script stands before the object and the second after it, so the answer for 'nav'
  // shows how far the document had been read when the request was handled. onload writes seen to
  // "out" once; entries pushed later are visible only in seen itself.
  host.page("order.htm",
            page("<div id=\"out\"></div>"
                 "<script>var seen = []; ncu.page(function* () { seen.push('A:' + ((yield ncu.object('nav')) !== "
                 "null)); });</script>" +
                 object_tag("nav", pagetest::kNavClsid) +
                 "<script>ncu.page(function* () { var o = yield ncu.object('nav'); seen.push('B:' + (o !== null)); "
                 "seen.push('W:' + (yield ncu.get(o, 'Width'))); });"
                 "window.onload = function () { seen.push('load'); document.getElementById('out').textContent = "
                 "seen.join(' '); };"
                 "</script>"));
  open("order.htm");
  ASSERT_EQ(completed.size(), 1u);
  if (!GetParam()) {
    // With answers at once, script A asks before the object is reached and gets null, giving
    // A:false. Script B follows the object and gets it, then reads the Width of 120 from the tag.
    // onload comes last and finds the three entries already there.
    EXPECT_EQ(text_at_complete, "A:false B:true W:120 load");
  } else {
    // Answers come from the loop: the scripts and onload ran first, the answers after, when
    // every object of the page exists.
    EXPECT_EQ(text_at_complete, "load");
    // seen is read directly, since "out" was written by onload before the answers arrived. A is
    // now true: its request was handled after the whole document had been read.
    EXPECT_EQ(WB.eval("seen.join(' ')"), "load A:true B:true W:120");
  }
  EXPECT_EQ(pagetest::fixture_events(), (std::vector<std::string>{"created:Nav", "show", "show end"}));
  EXPECT_TRUE(WB.script_errors().empty()) << WB.script_errors().front();
}

TEST_P(PageRuntime, ArgumentsByRefOptionalAndFailuresAsExceptions) {
  // The calls build one list, joined with bars. Bump changes both by-reference arguments, 5 to 6
  // and 'a' to 'a!'. Opt gets one argument and shows the two left out as dashes. TakeI2 accepts
  // the string '17' but not 99999, which is above the 16-bit maximum of 32767. Name is written and
  // then read as name, so member names ignore case. Each failing call sits in its own try, so the
  // calls after it still run.
  host.page("args.htm",
            page("<div id=\"out\"></div>" + object_tag("fx", pagetest::kArgsClsid) +
                 "<script>ncu.page(function* () {"
                 "  var fx = yield ncu.object('fx'); var r = [];"
                 "  var n = ncu.ref(5), s = ncu.ref('a');"
                 "  yield ncu.call(fx, 'Bump', n, s); r.push(n.value, s.value);"
                 "  r.push(yield ncu.call(fx, 'Opt', 'x'));"
                 "  r.push(yield ncu.call(fx, 'TakeI2', '17'));"
                 "  r.push(yield ncu.call(fx, 'TakeBool', 1));"
                 "  yield ncu.put(fx, 'Name', 'nm'); r.push(yield ncu.get(fx, 'name'));"
                 "  try { yield ncu.call(fx, 'Fail'); } catch (e) { r.push('fail ' + e.number); }"
                 "  try { yield ncu.call(fx, 'TakeI2', 99999); } catch (e) { r.push('overflow ' + e.number); }"
                 "  try { yield ncu.call(fx, 'Missing'); } catch (e) { r.push('unknown ' + e.number); }"
                 "  try { yield ncu.create('pagefixture.Unsafe'); } catch (e) { r.push('unsafe ' + e.number); }"
                 "  var made = yield ncu.create('pagefixture.Args'); r.push(typeof made.id);"
                 // What each kind of script value arrives as.
                 "  for (var v of [2.5, 2147483648, -0, null, undefined, true, 'é'])"
                 "    r.push(yield ncu.call(fx, 'Any', v));"
                 "  try { yield ncu.call(fx, 'Any', {a: 1}); } catch (e) { r.push('object ' + e.number); }"
                 "  document.getElementById('out').textContent = r.join('|');"
                 "});</script>"));
  open("args.htm");
  // The error numbers are HRESULTs read as signed 32-bit integers, hence negative. Among the plain
  // values, 2.5 and 2147483648, one above the largest signed 32-bit integer, arrive as strings, -0
  // as the integer 0, and both null and undefined as Empty. An object literal is refused, not
  // converted.
  EXPECT_EQ(WB.text("out"),
            "6|a!|x,-,-|17|true|nm|fail -2147467259|overflow -2147352566|unknown -2147352570|unsafe "
            "-2147467262|number|Bstr(\"2.5\")|Bstr(\"2147483648\")|I4(0)|Empty|Empty|Bool(true)|Bstr(\"é\")|object "
            "-2147352571");
  EXPECT_TRUE(WB.script_errors().empty());
}

TEST_P(PageRuntime, PageTimerFiresInsideALibrarysWaitAndCallsBack) {
  // fx is a global, assigned before the timer is set, because the timer's callback runs while the
  // first routine is still held in Wait. The callback starts its own ncu.page routine, as the
  // first cannot take another step until its call returns.
  host.page("wait.htm",
            page("<div id=\"out\"></div>" + object_tag("fx", pagetest::kArgsClsid) +
                 "<script>var fx = null;"
                 "ncu.page(function* () {"
                 "  fx = yield ncu.object('fx');"
                 "  setTimeout(function () { ncu.page(function* () { yield ncu.call(fx, 'Log', 'tick'); }); }, 50);"
                 "  var turns = yield ncu.call(fx, 'Wait', 200);"
                 "  yield ncu.call(fx, 'Log', 'after ' + turns);"
                 "});</script>"));
  open("wait.htm");
  // The tick due at 50 ms falls between the start and the end of the 200 ms wait, so the loop, the
  // page's timers and a second call into the same object all work while the first call is open.
  // Wait reports 20 turns, 10 ms each.
  std::vector<std::string> expected = {"created:Args", "wait start", "log:tick", "wait end", "log:after 20"};
  EXPECT_EQ(pagetest::fixture_events(), expected);
  EXPECT_TRUE(WB.script_errors().empty());
}

TEST_P(PageRuntime, ControlNavigatesAfterItsCallThenHideAndTerminate) {
  // The control reads its Target parameter and asks to navigate while it is being shown, before
  // the script after it has run. That script then creates a second object and keeps its id, so the
  // page owns two objects when it is replaced.
  host.page("first.htm",
            page("<div id=\"out\">first</div>" +
                 object_tag("nav", pagetest::kNavClsid, "<param name=\"Target\" value=\"sub/second.htm\"/>") +
                 "<script>ncu.page(function* () { window.fx = (yield ncu.create('pagefixture.Args')).id; });"
                 "document.getElementById('out').textContent = 'first ran';</script>"));
  host.page("sub\\second.htm", "<html><body><div id=\"out\">second</div></body></html>");
  WB.Navigate(page_path("first.htm"));
  forms::advance(500);
  // The first page loaded to its end (its script ran after the control asked to navigate),
  // then the second replaced it: only the last page completes.
  EXPECT_EQ(completed, (std::vector<std::string>{page_path("sub\\second.htm")}));
  EXPECT_EQ(WB.text("out"), "second");
  if (!GetParam()) {
    // Args is created after show end, so the page went on loading after the control had asked to
    // leave. At the end of the page the control is hidden and terminated before it is released,
    // and the objects are released in the order they were created.
    EXPECT_EQ(pagetest::fixture_events(),
              (std::vector<std::string>{"created:Nav", "show:sub/second.htm", "show end:sub/second.htm", "created:Args",
                                        "hide:sub/second.htm", "terminate:sub/second.htm", "released:Nav",
                                        "released:Args"}));
  } else {
    // The page went before its request was answered: the request is dropped with it.
    EXPECT_EQ(pagetest::fixture_events(),
              (std::vector<std::string>{"created:Nav", "show:sub/second.htm", "show end:sub/second.htm",
                                        "hide:sub/second.htm", "terminate:sub/second.htm", "released:Nav"}));
  }
}

TEST_P(PageRuntime, StaleObjectAfterNavigationIsAnErrorToTheScript) {
  // The id is kept in a global so the test can carry it, as a number, past the end of the page
  // that owned the object.
  host.page("one.htm", page("<script>var id = 0; ncu.page(function* () { id = (yield "
                            "ncu.create('pagefixture.Args')).id; });</script>"));
  host.page("two.htm", page("<div id=\"out\"></div>"));
  open("one.htm");
  const std::string id = WB.eval("id");
  // An id still at its initial 0 would mean that the object was never created, and the stale call
  // below would then prove nothing.
  ASSERT_NE(id, "0");
  open("two.htm");
  // The handle is rebuilt by hand as an object with nothing but an id, which is all ncu.call gets
  // here. The new page thus names an object of the old one, and the call must fail as an exception
  // the script can catch, not reach the object.
  WB.eval("ncu.page(function* () { try { yield ncu.call({id: " + id +
          "}, 'TakeI4', 1); document.getElementById('out').textContent = 'answered'; }"
          " catch (e) { document.getElementById('out').textContent = 'stale ' + e.number; } });");
  forms::advance(50);
  EXPECT_EQ(WB.text("out"), "stale -2147417848");  // RPC_E_DISCONNECTED
}

TEST_P(PageRuntime, PageOutsideTheRootLoadsButCreatesAndCallsNothing) {
  const std::string outside = "C:\\Program Files\\Norvik\\update\\htmlx\\";
  // The page helper loads ncu.js from the page's own folder, so a copy has to lie beside x.htm;
  // without it the test would fail on a missing script before any request was made.
  host.machine.write(outside + "ncu.js", *plat::read_file(page_path("ncu.js")));
  // ncu.object answers null here, while the other three requests throw. String() is needed because
  // join writes a null element as an empty string, which would hide that answer.
  host.machine.write(outside + "x.htm",
                     page("<div id=\"out\"></div>" + object_tag("fx", pagetest::kArgsClsid) +
                          "<script>ncu.page(function* () { var r = [];"
                          "  r.push(String(yield ncu.object('fx')));"
                          "  try { yield ncu.create('pagefixture.Args'); } catch (e) { r.push(e.number); }"
                          "  try { yield ncu.call({id: 1}, 'Log', 'x'); } catch (e) { r.push(e.number); }"
                          "  try { yield ncu.read('up_list.xml'); } catch (e) { r.push(e.number); }"
                          "  document.getElementById('out').textContent = r.join(' ');"
                          "});</script>"));
  WB.Navigate(outside + "x.htm");
  forms::advance(500);
  EXPECT_EQ(completed.size(), 1u);
  // -2147024891 is 0x80070005 as a signed number. The call names the made-up id 1 and gets this
  // number, not the one for a stale object, so the page is checked before the id.
  EXPECT_EQ(WB.text("out"), "null -2147024891 -2147024891 -2147024891");
  EXPECT_TRUE(pagetest::fixture_events().empty());
  // Each refusal is logged alike, the <object>'s and every request's.
  const std::string why = "page outside the page root|0x80070005";
  // The first row has no request, as it comes from the object tag itself, with its class given as
  // the clsid. Asking for that object later through ncu.object adds no row of its own.
  EXPECT_EQ(refusals(), (std::vector<std::string>{"|clsid:5E0C1A10-7B1E-4C55-9D61-0A1F00000001|||" + why,
                                                  "create|pagefixture.Args|||" + why, "call||Log||" + why,
                                                  "read|||up_list.xml|" + why}));
}

TEST_P(PageRuntime, ReadsFilesOfTheInstallFolderOnly) {
  // Names given to ncu.read count from the install folder, not from the page's folder. The file
  // outside exists and is asked for twice, by a relative and by a full path, so its refusals
  // cannot be mistaken for a missing file.
  host.machine.write(std::string(pagetest::kInst) + "up_list.xml", "<list/>");
  host.machine.write("C:\\Program Files\\Norvik\\secret.txt", "no");
  host.page("read.htm",
            page("<div id=\"out\"></div><script>ncu.page(function* () { var r = [];"
                 "  r.push(yield ncu.read('up_list.xml'));"
                 "  for (var p of ['..\\\\secret.txt', 'C:\\\\Program Files\\\\Norvik\\\\secret.txt', 'none.xml']) {"
                 "    try { r.push(yield ncu.read(p)); } catch (e) { r.push(e.number); } }"
                 "  document.getElementById('out').textContent = r.join(' ');"
                 "});</script>"));
  open("read.htm");
  // The file that does not exist gives a different number, ending in 894, and no row in
  // refusals(): a missing file inside the folder is an ordinary failure. Refused names are logged
  // as the script wrote them.
  EXPECT_EQ(WB.text("out"), "<list/> -2147024891 -2147024891 -2147024894");
  const std::string why = "file outside the install folder|0x80070005";
  EXPECT_EQ(refusals(), (std::vector<std::string>{"read|||..\\secret.txt|" + why,
                                                  "read|||C:\\Program Files\\Norvik\\secret.txt|" + why}));
}

TEST_P(PageRuntime, DomSubsetAndTimers) {
  // The script stands in the head, before the elements exist, so it touches them only in onload.
  // The interval clears itself from within its own callback at the third tick, and the timeout
  // passes 'none' on as the callback's argument.
  host.page("dom.htm",
            page("<div id=\"out\"></div><input id=\"name\" type=\"text\" value=\"\"/>"
                 "<input id=\"box\" type=\"checkbox\"/><a id=\"go\" href=\"sub/next.htm\">next</a>"
                 "<button id=\"btn\" onclick=\"clicks.push('attr'); return false;\">b</button>"
                 "<ul id=\"list\"></ul>",
                 // Markup inside inline script needs a CDATA section in XHTML.
                 "<script>//<![CDATA[\nvar clicks = []; var ticks = 0; var iv = 0;"
                 "window.onload = function () {"
                 "  document.getElementById('btn').addEventListener('click', function () { clicks.push('listener'); });"
                 "  var li = document.createElement('li'); li.textContent = 'one'; li.className = 'item';"
                 "  document.getElementById('list').appendChild(li);"
                 "  document.getElementById('list').innerHTML += '<li id=\"two\">two</li>';"
                 "  iv = setInterval(function () { if (++ticks === 3) clearInterval(iv); }, 100);"
                 "  setTimeout(function (a) { document.getElementById('out').style.display = a; }, 250, 'none');"
                 "};\n//]]></script>"));
  host.page("sub\\next.htm", "<html><body><div id=\"out\">next</div></body></html>");
  open("dom.htm");
  // By now 1500 ms have passed, enough for some fifteen ticks, so a count of 3 shows that
  // clearInterval worked.
  forms::advance(1000);
  EXPECT_EQ(WB.eval("ticks"), "3");
  EXPECT_EQ(WB.eval("document.getElementById('out').style.display"), "none");
  EXPECT_EQ(WB.eval("document.getElementById('out').getAttribute('style')"), "display: none");
  // Adding to innerHTML writes the existing children out as text and parses them again, so the
  // class set from script has to survive that round trip as an attribute.
  EXPECT_EQ(WB.eval("document.getElementById('list').innerHTML"), "<li class=\"item\">one</li><li id=\"two\">two</li>");
  EXPECT_EQ(WB.text("two"), "two");
  EXPECT_TRUE(WB.set_value("name", "Kim"));
  EXPECT_EQ(WB.eval("document.getElementById('name').value"), "Kim");
  EXPECT_TRUE(WB.check("box", true));
  EXPECT_EQ(WB.eval("document.getElementById('box').checked"), "true");
  // The box was checked just above, so the click turns it off again.
  EXPECT_TRUE(WB.click("box"));
  EXPECT_EQ(WB.eval("document.getElementById('box').checked"), "false");
  EXPECT_TRUE(WB.click("btn"));
  // The onclick attribute was there before the listener was added and runs first; its return of
  // false does not keep the listener from running.
  EXPECT_EQ(WB.eval("clicks.join()"), "attr,listener");
  EXPECT_EQ(WB.eval("document.getElementById('list').removeChild(document.getElementById('two')).id"), "two");
  EXPECT_EQ(WB.eval("document.getElementById('two')"), "null");
  // Markup assigned to innerHTML has to be well-formed, and an unclosed element throws. The script
  // catches it, so it does not count in script_errors() at the end.
  EXPECT_EQ(WB.eval("try { document.getElementById('list').innerHTML = '<li>'; } catch (e) { e.name }"), "SyntaxError");
  EXPECT_FALSE(WB.click("nothing"));
  EXPECT_TRUE(WB.click("go"));  // a link navigates, posted
  // The click only posts the navigation, so "out" is still the old page's empty element until the
  // loop runs.
  EXPECT_EQ(WB.text("out"), "");
  forms::advance(10);
  EXPECT_EQ(WB.text("out"), "next");
  EXPECT_TRUE(WB.script_errors().empty()) << WB.script_errors().front();
}

TEST_P(PageRuntime, LocationAssignmentNavigatesAndScriptErrorsAreKept) {
  // The timer is set before the failing call, so the navigation shows that an error ends only the
  // script run it happens in and leaves its timers alive.
  host.page("loc.htm",
            page("<script>setTimeout(function () { location = 'two.htm'; }, 100); undefinedFunction();</script>"));
  host.page("two.htm", "<html><body><p id=\"out\">two</p></body></html>");
  open("loc.htm");
  EXPECT_EQ(WB.text("out"), "two");
  // The error came from loc.htm and is read after two.htm has replaced it, so the list outlives
  // the page.
  ASSERT_EQ(WB.script_errors().size(), 1u);
  EXPECT_NE(WB.script_errors()[0].find("undefinedFunction"), std::string::npos);
  EXPECT_EQ(ncutest::events_of("page", "action", "script error").size(), 1u);
}

// A script that never returns is interrupted at the bound, in the load, in a timer and in an
// event handler: each is a logged script error, and the page and the program go on. The
// bound counts real time (an endless loop moves no clock of ours), so it is made small here;
// a host call that takes three bounds is not counted against the script that made it.
TEST_P(PageRuntime, EndlessScriptsAreInterruptedAndThePageGoesOn) {
  static constexpr int kBoundMs = 250;
  // The bound is set through a free function and would outlast this test, so the destructor puts
  // the former value back, also when an ASSERT returns early. kBoundMs is static because a local
  // struct cannot use the function's automatic variables.
  struct Bound {
    std::chrono::milliseconds before = forms::set_script_entry_bound(std::chrono::milliseconds(kBoundMs));
    ~Bound() { forms::set_script_entry_bound(before); }
  } bound;
  // Three runs never end: the first script, the timer at 10 ms and the button's handler. log is
  // assigned before the first loop, so it is there for the later scripts. The host call lasts 750
  // ms against a bound of 250, and its routine still has to reach the push after it.
  host.page("loop.htm", page("<div id=\"out\"></div><button id=\"b\" onclick=\"for (;;) {}\">b</button>" +
                             object_tag("fx", pagetest::kArgsClsid) +
                             "<script>var log = []; for (;;) {}</script>"
                             "<script>log.push('next script');"
                             "setTimeout(function () { for (;;) {} }, 10);"
                             "setTimeout(function () { log.push('next timer'); }, 20);"
                             "window.onload = function () { log.push('onload'); };"
                             "ncu.page(function* () { var fx = yield ncu.object('fx');"
                             "  yield ncu.call(fx, 'Busy', " +
                             std::to_string(3 * kBoundMs) + "); log.push('after the host call'); });</script>"));
  open("loop.htm");
  EXPECT_EQ(completed.size(), 1u);
  EXPECT_TRUE(WB.click("b"));
  // Sorted, because the order in which the host call and the timer finish is not what is tested
  // here.
  EXPECT_EQ(WB.eval("log.sort().join()"), "after the host call,next script,next timer,onload");
  EXPECT_EQ(pagetest::fixture_events(), (std::vector<std::string>{"created:Args", "busy"}));
  const std::string interrupted = "Script interrupted: one run of the page's script took longer than " +
                                  std::to_string(kBoundMs) + " ms";
  EXPECT_EQ(WB.script_errors(), (std::vector<std::string>{interrupted, interrupted, interrupted}));
  EXPECT_EQ(ncutest::events_of("page", "action", "script error").size(), 3u);
}

TEST_P(PageRuntime, EndInsideACallEndsTheProgram) {
  host.page("end.htm", page(object_tag("fx", pagetest::kArgsClsid) +
                            "<script>window.after = 'no'; ncu.page(function* () { var fx = yield ncu.object('fx');"
                            "  yield ncu.call(fx, 'End'); window.after = 'yes'; });</script>"));
  // The end of the program leaves the control's call as a ProgramEnd exception and passes through
  // the page runtime and the loop, so it surfaces from advance, with the exit code given by the
  // control.
  WB.Navigate(page_path("end.htm"));
  try {
    forms::advance(500);
    FAIL() << "the program did not end";
  } catch (const forms::ProgramEnd& e) {
    EXPECT_EQ(e.exit_code, 3);
  }
}

// The hidden page loader runs the page's scripts before it closes the page; closing its
// window ends the page, so the page's controls get Hide and Terminate.
TEST_P(PageRuntime, HiddenPageLoaderRunsThePageFirst) {
  host.page("update\\update_find_tot.htm",
            "<html><head><script src=\"../ncu.js\"></script></head><body>" + object_tag("nav", pagetest::kNavClsid) +
                object_tag("fx", pagetest::kArgsClsid) +
                "<script>ncu.page(function* () { yield ncu.call((yield ncu.object('fx')), 'Log', 'job'); });</script>"
                "</body></html>");
  bool Pool_Page_Loaded = false;
  common::frmPool pool(Pool_Page_Loaded);
  // The loader has a view of its own, so the answer mode set on the fixture's WB does not reach it
  // and is set again, before it navigates.
  pool.WB.async_answers(GetParam());
  pool.WB.Navigate(page_path("update\\update_find_tot.htm"));
  // At most 100 turns of 10 ms, so a loader that never reports fails at the ASSERT below and does
  // not hang the test.
  for (int i = 0; i < 100 && !Pool_Page_Loaded; ++i) {
    forms::Sleep(10);
    forms::Do_Events();
  }
  ASSERT_TRUE(Pool_Page_Loaded);
  EXPECT_FALSE(pool.Loaded());
  forms::Do_Events();
  auto events = pagetest::fixture_events();
  if (GetParam()) {
    // An answer that would come from the loop comes too late: the page has ended.
    EXPECT_EQ(events, (std::vector<std::string>{"created:Nav", "show", "show end", "created:Args", "hide", "terminate",
                                                "released:Nav", "released:Args"}));
  } else {
    // log:job stands before hide: the page's routine has run to its end by the time the loader
    // closes its window.
    EXPECT_EQ(events, (std::vector<std::string>{"created:Nav", "show", "show end", "created:Args", "log:job", "hide",
                                                "terminate", "released:Nav", "released:Args"}));
  }
}

// Addresses a page of the page root names stay inside the root, as the view resolves them
// under its scheme: ".." stops at the root, a leading slash is the root. A script named by a
// full path outside the root is not run (a script error), nor one reached through a link out.
TEST_P(PageRuntime, ScriptsOfAPageStayInsideThePageRoot) {
  // page_in lies one folder below the root, so one ".." reaches the root and a further one has
  // nowhere to go. The cases also cover backslashes, which count like slashes, and a query and
  // fragment, which are dropped.
  const std::string html = pagetest::kHtml, inst = pagetest::kInst;
  const std::string page_in = html + "sub\\p.htm";
  struct Case {
    std::string url, resolved;
  };
  const std::vector<Case> cases = {
      {"x.js", html + "sub\\x.js"},
      {"../x.js", html + "x.js"},
      {"../../x.js", html + "x.js"},
      {"..\\..\\..\\Windows\\x.js", html + "Windows\\x.js"},
      {"./a/../../../x.js?v=1#top", html + "x.js"},
      {"/x.js", html + "x.js"},
      {"\\sub\\..\\..\\x.js", html + "x.js"},
      {inst + "x.js", inst + "x.js"},  // a full path stays as given: the load refuses it
      {"http://example.test/x.js", "http://example.test/x.js"},
  };
  for (const Case& c : cases) EXPECT_EQ(forms::resolve_page_url(page_in, c.url), c.resolved) << c.url;
  // A page outside the root resolves as before (it gets no object anyway).
  EXPECT_EQ(forms::resolve_page_url(inst + "p.htm", "..\\x.js"), "C:\\Program Files\\Norvik\\x.js");

  // Two scripts of the same name push different words, so the text of "out" tells which of them
  // ran.
  host.page("x.js", "ran.push('root');");
  host.machine.write(inst + "x.js", "ran.push('outside');");
  // The link is made directly in the host's file system, which needs the folder to exist first. By
  // its name out.js lies inside the root; only following the link shows that its target does not.
  std::filesystem::create_directories(host.machine.host(html + "sub"));
  std::filesystem::create_symlink(host.machine.host(inst + "x.js"), host.machine.host(html + "sub\\out.js"));
  host.page("sub\\p.htm",
            "<html><head><script>var ran = [];</script><script src=\"../../x.js\"></script>"
            "<script src=\"C:\\Program Files\\Norvik\\update\\x.js\"></script>"
            "<script src=\"file:///C:/Program%20Files/Norvik/update/x.js\"></script>"
            "<script src=\"out.js\"></script></head><body><p id=\"out\"></p>"
            "<script>document.getElementById('out').textContent = ran.join();</script></body></html>");
  open("sub\\p.htm");
  // Only ../../x.js runs, resolved to the script in the root. The other three, the full path, the
  // file address with its escaped space and the link, each leave one error.
  EXPECT_EQ(WB.text("out"), "root");
  ASSERT_EQ(WB.script_errors().size(), 3u);
  for (const auto& e : WB.script_errors()) EXPECT_EQ(e.rfind("script outside the page root: ", 0), 0u) << e;
}

// Runs each test twice and names the runs by mode, so a failure reads as, for example,
// AnswerOrder/PageRuntime.DomSubsetAndTimers/Later.
INSTANTIATE_TEST_SUITE_P(AnswerOrder, PageRuntime, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Later") : std::string("AtOnce"); });

}  // namespace
