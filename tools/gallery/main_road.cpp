// The main program's road with a person's clicks. Places inside the main window are the
// window's own layout, in pixels from its top-left corner; pages' elements are found in the
// page on show (through the engine's debugging port) and clicked where the screen shows them.
#include "tools/gallery/main_road.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "common/get_userinfo.h"
#include "forms/qt/display.h"
#include "mainapp/frmMain.h"
#include "mainapp/frmTrans.h"
#include "pagecontrols/setupctl/control_windows.h"
#include "pagecontrols/setupctl/frmDownTmp.h"
#include "platform/events.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/xml.h"
#include "webagent/Frm_ver.h"

namespace mainroad {
namespace {

constexpr int kPageWaitMs = 20000;
// The program's start (its window, the page engine, the start page) takes 15-25 s on a machine
// loaded five times beyond its cores; a bound only, the road goes on once it is shown.
constexpr int kStartWaitMs = 120000;
constexpr int kFinderWaitMs = 45000;  // the finder fetches and filters the catalogue first
constexpr int kRunWaitMs = 150000;

using road::mid_px;
using road::sized;

// The main window's layout (mainapp/frmMain.h), in pixels from the window's top-left corner:
// the middles of the top bar's buttons and of the two caption buttons, of the left menu's
// items (their tops with the updates item's sub-menu closed and open), of the sub-menu's items
// and of the options menu's items, the network panel's choices, and the browser's corner.
namespace m = mainapp;
constexpr int kTwips = forms::TwipsPerPixel;
constexpr int kPanelTop = m::kLeftPlace.top / kTwips;
constexpr int kTopY = (m::kTopBarPlace.top + m::kBarButPlaces[0].top + m::kBarButPlaces[0].height / 2) / kTwips;
constexpr int kHomeX = mid_px(m::kBarButPlaces[0].left, m::kBarButPlaces[0].width);
constexpr int kOptionX = mid_px(m::kBarButPlaces[1].left, m::kBarButPlaces[1].width);
constexpr int kHelpX = mid_px(m::kBarButPlaces[2].left, m::kBarButPlaces[2].width);
constexpr int kCloseX = mid_px(m::kCloseButPlace.left, m::kCloseButPlace.width);
constexpr int kCloseY = mid_px(m::kCloseButPlace.top, m::kCloseButPlace.height);
constexpr int kMinX = mid_px(m::kMinButPlace.left, m::kMinButPlace.width);
constexpr int kMinY = mid_px(m::kMinButPlace.top, m::kMinButPlace.height);
constexpr int kLeftX = mid_px(m::kLeftPlace.left + m::kLeftItemPlace.left, m::kLeftItemPlace.width);
constexpr int kItemHalf = m::kLeftItemPlace.height / 2 / kTwips;
constexpr int kSubX = mid_px(m::kSubPlace.left + m::kSubItemPlace.left, m::kSubItemPlace.width);
constexpr int kSubTop = (m::kLeftPlace.top + m::kSubPlace.top + m::kSubItemPlace.height / 2) / kTwips;
constexpr int kOptLeftX = mid_px(m::kLeftPlace.left + m::kOptItemPlace.left, m::kOptItemPlace.width);
constexpr int kOptItemHalf = m::kOptItemPlace.height / 2 / kTwips;
constexpr int kNetChoiceX = mid_px(m::kOptPlace.left + m::kNetGroupPlace.left + m::kChoicePlace.left,
                                   m::kChoicePlace.width);
constexpr int kNetChoiceTop = (m::kOptPlace.top + m::kNetGroupPlace.top + m::kChoicePlace.height / 2) / kTwips;
constexpr int kBrowserX = m::kBrowserPlace.left / kTwips, kBrowserY = m::kBrowserPlace.top / kTwips;

// Windows of the program, by their size in pixels: the main window's shadow, the version
// window (its close button), the list control's download-and-install window and insert-CD
// question (its No), the quit question (its Yes).
constexpr int kShadowW = m::kShadowRegionWidth, kShadowH = m::kShadowRegionHeight;
using Version = webagent::Frm_ver;
constexpr int kVersionW = Version::kWidth / kTwips, kVersionH = Version::kHeight / kTwips;
constexpr int kVersionCloseX = mid_px(Version::kExitLeft, Version::kExitSize);
constexpr int kVersionCloseY = mid_px(Version::kExitTop, Version::kExitSize);
constexpr int kDownW = pagecontrols::frmDownTmp::kWidth / kTwips, kDownH = pagecontrols::frmDownTmp::kHeight / kTwips;
using Cd = pagecontrols::frmMsgCDShow;
constexpr int kCdW = Cd::kWidth / kTwips, kCdH = Cd::kHeight / kTwips;
constexpr int kCdNoX = mid_px(Cd::kNoLeft, Cd::kButtonWidth), kCdNoY = mid_px(Cd::kButtonTop, Cd::kButtonHeight);
constexpr int kQuitW = m::kQuestionWidth / kTwips, kQuitH = m::kQuestionHeight / kTwips;
constexpr int kQuitYesX = mid_px(m::kQuestionYesLeft, m::kQuestionButtonWidth);
constexpr int kQuitYesY = mid_px(m::kQuestionButtonTop, m::kQuestionButtonHeight);

// The top of a left menu item in pixels on the window.
int left_item_top(int index, bool sub_open) {
  return kPanelTop + (sub_open ? m::kLeftItemTopsOpen : m::kLeftItemTops)[index];
}

std::string lower_file(const std::string& url) {
  std::string s = url;
  const size_t q = s.find_first_of("?#");
  if (q != std::string::npos) s.resize(q);
  const size_t slash = s.find_last_of("/\\");
  return plat::ascii_lower(slash == std::string::npos ? s : s.substr(slash + 1));
}

// The items of the pages' item list and their selection marks.
std::vector<std::pair<std::string, std::string>> list_marks() {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string inst = common::Center_Ini_Read("autoplay", "inst_path");
  plat::XmlDoc doc;
  if (!doc.load(inst + "up_list.xml")) return out;
  for (const auto& x : doc.select_all("//item"))
    out.emplace_back(plat::xml_attr(x.node(), "id"), plat::xml_attr(x.node(), "webselect"));
  return out;
}

int ticked() {
  int n = 0;
  for (const auto& [id, mark] : list_marks()) n += mark == "1";
  return n;
}

}  // namespace

struct Road::Page_Facts {
  bool ok = false;
  std::string url, ready, page, title, status, count, host;
  std::string doc;  // the document's own stamp: its time origin
  int rows = 0, facts = 0, opts = 0, checked = 0;
  bool object = false;  // the list control's <object> has a box
  std::string file() const { return lower_file(url); }
};

Road::Road(Hooks hooks) : Walker("tessaly.exe"), hooks_(std::move(hooks)) {}

Road::~Road() {
  if (pid_ && program_.state() != QProcess::NotRunning) {
    program_.kill();
    program_.waitForFinished(5000);
  }
  // The help viewer the program may have started is ended by its id too.
  for (const auto& e : plat::process_snapshot())
    if (plat::iequals(e.exe_name, "hh.exe")) plat::open_process(e.pid).terminate(1);
}

void Road::watch() {
  if (hooks_.poll) hooks_.poll();
  if (!pid_ || main_.w == 0 || !current_) return;
  for (const auto& w : screen::windows_of(pid_)) {
    if (sized(w.box, kShadowW, kShadowH)) continue;
    if (w.box.w <= 2 || w.box.h <= 2) continue;  // a holder no person sees
    if (main_.contains(w.box)) continue;
    if (std::find(told_.begin(), told_.end(), w.id) != told_.end()) continue;
    told_.push_back(w.id);
    current_->faults.push_back("window \"" + w.title + "\" " + w.box.text() + " lies outside the main window " +
                               main_.text());
  }
}

size_t Road::navigations(size_t from, std::string_view page, bool* found) {
  if (!found) doc_before_ = facts().doc;
  size_t n = 0;
  const std::string pid = std::to_string(pid_);
  for (const auto& e : plat::read_events()) {
    if (plat::event_field(e, "kind") != "browser" || plat::event_field(e, "action") != "navigate" ||
        plat::event_field(e, "pid") != pid)
      continue;
    if (found && n >= from && lower_file(plat::event_field(e, "url")) == page) *found = true;
    ++n;
  }
  return n;
}

// The page was asked for and now stands in the browser, loaded.
bool Road::wait_page(std::string_view page, size_t from, int timeout_ms) {
  const bool asked = wait(
      [&] {
        bool found = false;
        navigations(from, page, &found);
        return found;
      },
      timeout_ms);
  if (!asked) return false;
  return wait(
      [&] {
        const Page_Facts f = facts();
        return f.ok && f.file() == page && f.ready == "complete" && f.doc != doc_before_;
      },
      timeout_ms);
}

Road::Page_Facts Road::facts() {
  Page_Facts f;
  if (!probe_) return f;
  bool ok = false;
  const std::string json = probe_->eval(
      "(function () {"
      "  var q = function (s) { return document.querySelectorAll(s).length; };"
      "  var t = function (id) { var e = document.getElementById(id); return e ? e.textContent : ''; };"
      "  var p = document.getElementById('page');"
      "  var o = document.getElementById('setup');"
      "  var r = o ? o.getBoundingClientRect() : null;"
      "  return JSON.stringify({url: location.href, ready: document.readyState, doc: String(performance.timeOrigin),"
      "    page: p ? p.getAttribute('data-page') : '', title: t('title'), status: t('status'),"
      "    count: t('count'), host: typeof window.host, rows: q('#rows tr'), facts: q('#facts tr'),"
      "    opts: q('input[name=opt]'), checked: q('input[name=opt]:checked'),"
      "    object: !!(r && r.width > 0 && r.height > 0)});"
      "})()",
      &ok);
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
  if (!ok || o.isEmpty()) return f;
  f.ok = true;
  f.url = o.value("url").toString().toStdString();
  f.ready = o.value("ready").toString().toStdString();
  f.page = o.value("page").toString().toStdString();
  f.title = o.value("title").toString().trimmed().toStdString();
  f.status = o.value("status").toString().trimmed().toStdString();
  f.count = o.value("count").toString().trimmed().toStdString();
  f.host = o.value("host").toString().toStdString();
  f.doc = o.value("doc").toString().toStdString();
  f.rows = o.value("rows").toInt();
  f.facts = o.value("facts").toInt();
  f.opts = o.value("opts").toInt();
  f.checked = o.value("checked").toInt();
  f.object = o.value("object").toBool();
  return f;
}

bool Road::click_main(int x, int y) { return screen::click(main_.x + x, main_.y + y); }

// An element of the page on show, clicked at its middle where the screen shows it.
bool Road::click_element(const std::string& id) {
  if (!probe_) return false;
  const std::string box = probe_->eval("(function () { var e = document.getElementById('" + id +
                                       "'); if (!e) return ''; e.scrollIntoView({block: 'nearest'});"
                                       " var r = e.getBoundingClientRect();"
                                       " return Math.round(r.left + r.width / 2) + ',' +"
                                       " Math.round(r.top + r.height / 2); })()");
  const size_t comma = box.find(',');
  if (comma == std::string::npos) return false;
  settle(300);
  return click_main(kBrowserX + std::atoi(box.c_str()), kBrowserY + std::atoi(box.c_str() + comma + 1));
}

void Road::left_item(int index) {
  click_main(kLeftX, left_item_top(index, sub_open_) + kItemHalf);
  sub_open_ = index == 1;
}

std::vector<screen::Shown_Window> Road::popups() {
  std::vector<screen::Shown_Window> out;
  for (const auto& w : screen::windows_of(pid_)) {
    if (sized(w.box, kShadowW, kShadowH)) continue;
    if (w.box.x == main_.x && w.box.y == main_.y && sized(w.box, main_.w, main_.h) && w.id == main_hwnd_) continue;
    out.push_back(w);
  }
  return out;
}

// The list control locks the main window by its style: no minimise box while the run owns it.
bool Road::main_locked() const {
  for (const auto& w : plat::enum_windows())
    if (w.pid == pid_ && plat::iends_with(w.caption, mainapp::kMainCaptionTail))
      return (plat::get_window_style(w.hwnd) & plat::WS_MINIMIZEBOX) == 0;
  return false;
}

// What every page of ours shows: its own title, and the contents it is there for.
void Road::check_page(Step& s, std::string_view page) {
  // A page fills its lists from the host's answers: what is missing is told once they had
  // time to come.
  std::vector<std::string> faults;
  auto look = [&] {
    faults.clear();
    const Page_Facts f = facts();
    auto fault = [&](const std::string& what) { faults.push_back(std::string(page) + ": " + what); };
    if (!f.ok) return fault("the page cannot be read"), false;
    if (f.file() != page) return fault("the browser shows " + f.file()), false;
    if (f.host != "object") fault("the page has no host (" + f.host + ")");
    if (f.title.empty()) fault("no title");
    if (page == "driver.htm" || page == "software.htm") {
      if (hooks_.model_on_cd && f.rows == 0) fault("no rows (status \"" + f.status + "\")");
      if (!hooks_.model_on_cd && f.rows == 0 && f.count.empty())
        fault("neither rows nor the line that there are none (status \"" + f.status + "\")");
    } else if (page == "w_update.htm") {
      if (f.rows == 0) fault("no rows (status \"" + f.status + "\")");
    } else if (page == "sysinfo.htm") {
      if (f.facts < 3) fault(std::to_string(f.facts) + " facts (status \"" + f.status + "\")");
    } else if (page == "option1.htm") {
      if (f.opts < 3 || f.checked != 1)
        fault(std::to_string(f.opts) + " choices, " + std::to_string(f.checked) + " chosen (status \"" + f.status +
              "\")");
    }
    return faults.empty();
  };
  wait(look, 8000);
  s.faults.insert(s.faults.end(), faults.begin(), faults.end());
}

void Road::check_update_menu(Step& s) {
  const Page_Facts f = facts();
  if (!f.ok || f.file() != "update_menu.htm") {
    s.faults.push_back("the update menu is not on show (" + f.file() + ")");
    return;
  }
  if (f.host != "object") s.faults.push_back("update_menu.htm: the page has no host (" + f.host + ")");
  if (!f.object) s.faults.push_back("update_menu.htm: the list has no place on the page");
  // The count line shows the selected items once the page has asked the control.
  if (!wait([&] { return facts().count.find_first_of("0123456789") != std::string::npos; }, 10000))
    s.faults.push_back("update_menu.htm: no count (status \"" + facts().status + "\")");
  if (list_marks().empty()) s.faults.push_back("update_menu.htm: the item list is empty");
}

// ---- the steps ----

void Road::step_start(Step& s) {
  port_ = screen::Page_Probe::free_port();
  probe_ = std::make_unique<screen::Page_Probe>(port_);
  common::Center_Ini_Write("userinfo", "main_pos", "");
  const bool started = start_program(s, {}, [&](QProcessEnvironment& env) {
    // The page engine's graphics process finds no usable GPU on a virtual display and leaves
    // the browser area blank on the screen; drawn in software, the pages reach the window.
    if (!env.contains("QT_QUICK_BACKEND")) env.insert("QT_QUICK_BACKEND", "software");
    if (!env.contains("QTWEBENGINE_CHROMIUM_FLAGS")) env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    env.insert("QTWEBENGINE_REMOTE_DEBUGGING", QString("127.0.0.1:%1").arg(port_));
  });
  if (!started) return;
  const bool shown = wait(
      [&] {
        for (const auto& w : screen::windows_of(pid_))
          if (sized(w.box, mainapp::kMainWidth / 15, mainapp::kMainHeight / 15) &&
              plat::iends_with(w.title, mainapp::kMainCaptionTail)) {
            main_ = w.box;
            main_hwnd_ = static_cast<uint32_t>(w.id);
            return true;
          }
        return false;
      },
      kStartWaitMs);
  if (!shown) {
    s.faults.push_back("the main window is not shown");
    return;
  }
  // The start page of the machine's language.
  bool kor = false, eng = false;
  wait(
      [&] {
        navigations(0, "start.htm", &kor);
        navigations(0, "start_eng.htm", &eng);
        return kor || eng;
      },
      kStartWaitMs);
  const std::string page = kor ? "start.htm" : "start_eng.htm";
  if (!kor && !eng) {
    s.faults.push_back("no start page was opened");
    return;
  }
  if (!wait_page(page, 0, kStartWaitMs)) s.faults.push_back(page + " does not load");
  settle(1500);  // the window's first show ends (its panels, the shadow)
  for (const auto& w : screen::windows_of(pid_))
    if (w.id == main_hwnd_) main_ = w.box;
  check_page(s, page);
}

// The start page's version link opens the version window over the main window; its close
// button closes it.
void Road::step_version(Step& s) {
  const auto before = popups();
  if (!click_element("version")) {
    s.faults.push_back("the start page has no version link");
    return;
  }
  screen::Box box;
  const bool shown = wait(
      [&] {
        for (const auto& w : popups())
          if (sized(w.box, kVersionW, kVersionH)) {
            box = w.box;
            return true;
          }
        return false;
      },
      10000);
  if (!shown) {
    s.faults.push_back("no version window");
    return;
  }
  settle(800);
  if (hooks_.after_step) {
    Step shot{s.name + "-window", "the version window", {}, 0};
    hooks_.after_step(shot);
  }
  screen::click(box.x + kVersionCloseX, box.y + kVersionCloseY);
  if (!wait([&] { return popups().size() <= before.size(); }, 5000))
    s.faults.push_back("the version window's close button does not close it");
}

void Road::step_menu_page(Step& s, int index, bool sub, std::string_view page) {
  const size_t before = navigations(0, {}, nullptr);
  if (sub)
    click_main(kSubX, kSubTop + m::kSubItemTops[index]);
  else
    left_item(index);
  if (page == "start1.htm") {
    // The home page's finder lists the updates, then sends the page on to the update menu.
    if (!wait_page("update_menu.htm", before, kFinderWaitMs)) {
      s.faults.push_back("the home item does not lead to the update menu (showing " + facts().file() + ")");
      return;
    }
    bool home = false;
    navigations(before, "start1.htm", &home);
    if (!home) s.faults.push_back("the home item did not open start1.htm");
    check_update_menu(s);
  } else {
    if (!wait_page(page, before)) {
      s.faults.push_back(std::string(page) + " does not open (showing " + facts().file() + ")");
      return;
    }
    settle(800);
    check_page(s, page);
  }
}

// The options button: its page, and the options panel's own left menu with its pictures.
void Road::step_options(Step& s) {
  const size_t before = navigations(0, {}, nullptr);
  click_main(kOptionX, kTopY);
  sub_open_ = false;
  if (!wait_page("option1.htm", before)) {
    s.faults.push_back("option1.htm does not open (showing " + facts().file() + ")");
    return;
  }
  settle(800);
  check_page(s, "option1.htm");
  // Each item of the options panel's menu shows its picture (a plain panel has one colour).
  for (int i = 0; i < 2; ++i) {
    const int mid_y = left_item_top(i, false) + kOptItemHalf;
    const QImage img = forms::qt::grab_screen(main_.x + 8, main_.y + mid_y - 12, 120, 24);
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) colours.insert(img.pixel(x, y));
    if (colours.size() < 3)
      s.faults.push_back("the options menu's item " + std::to_string(i + 1) + " shows no picture");
  }
}

// The network panel: both choices clicked, each written to the settings at once.
void Road::step_network(Step& s) {
  click_main(kOptLeftX, left_item_top(1, false) + kOptItemHalf);
  settle(1200);
  const std::string was = common::Center_Ini_Read("userinfo", "netuse");
  click_main(kNetChoiceX, kNetChoiceTop + m::kChoiceTops[1]);
  if (!wait([] { return common::Center_Ini_Read("userinfo", "netuse") == "0"; }, 5000))
    s.faults.push_back("the network panel's second choice does not turn the network off (netuse " + was + ")");
  click_main(kNetChoiceX, kNetChoiceTop + m::kChoiceTops[0]);
  if (!wait([] { return common::Center_Ini_Read("userinfo", "netuse") == "1"; }, 5000))
    s.faults.push_back("the network panel's first choice does not turn the network on");
}

void Road::step_options_page(Step& s) {
  const size_t before = navigations(0, {}, nullptr);
  click_main(kOptLeftX, left_item_top(0, false) + kOptItemHalf);
  if (!wait_page("option1.htm", before)) {
    s.faults.push_back("the options menu's first item does not open option1.htm (showing " + facts().file() + ")");
    return;
  }
  settle(800);
  check_page(s, "option1.htm");
}

// The help button opens the help file in the help viewer.
void Road::step_help(Step& s) {
  auto helps = [&] {
    int n = 0;
    for (const auto& e : plat::read_events())
      n += plat::event_field(e, "kind") == "html_help" && plat::event_field(e, "pid") == std::to_string(pid_);
    return n;
  };
  // The help viewer writes its own event when it starts; it stays until it is ended.
  auto viewers = [&] {
    std::vector<int> out;
    for (const auto& e : plat::read_events())
      if (plat::event_field(e, "kind") == "hh") out.push_back(std::atoi(plat::event_field(e, "pid").c_str()));
    return out;
  };
  const int before = helps();
  const size_t viewers_before = viewers().size();
  click_main(kHelpX, kTopY);
  if (!wait([&] { return helps() > before; }, 5000)) s.faults.push_back("the help button opens no help");
  if (!wait([&] { return viewers().size() > viewers_before; }, 10000))
    s.faults.push_back("the help button starts no help viewer");
  settle(800);
  const auto started = viewers();
  for (size_t i = viewers_before; i < started.size(); ++i)
    if (started[i] > 0) plat::open_process(started[i]).terminate(0);
}

// The minimise button takes the window off the screen.
void Road::step_minimise(Step& s) {
  click_main(kMinX, kMinY);
  if (!wait([&] { return !main_shown(); }, 5000))
    s.faults.push_back("the minimise button leaves the main window on the screen");
}

void Road::step_home_button(Step& s) {
  const size_t before = navigations(0, {}, nullptr);
  click_main(kHomeX, kTopY);
  sub_open_ = false;
  if (!wait_page("update_menu.htm", before, kFinderWaitMs)) {
    s.faults.push_back("the home button does not lead to the update menu (showing " + facts().file() + ")");
    return;
  }
  bool home = false;
  navigations(before, "start1.htm", &home);
  if (!home) s.faults.push_back("the home button did not open start1.htm");
  check_update_menu(s);
}

// A row of the checklist unticked and ticked again by the pointer: a person aims at the first
// row's title below the list's heading.
void Road::step_row(Step& s) {
  const std::string box = probe_ ? probe_->eval(
                                       "(function () { var r = document.getElementById('setup')"
                                       ".getBoundingClientRect(); return Math.round(r.left) + ',' +"
                                       " Math.round(r.top) + ',' + Math.round(r.height); })()")
                                 : std::string();
  const size_t comma = box.find(',');
  if (comma == std::string::npos) {
    s.faults.push_back("the update menu has no list");
    return;
  }
  const int left = kBrowserX + std::atoi(box.c_str());
  const int top = kBrowserY + std::atoi(box.c_str() + comma + 1);
  const auto marks = list_marks();
  const int all = ticked();
  int hit_y = -1;
  for (int dy = 30; dy < 160 && hit_y < 0; dy += 6) {
    click_main(left + 60, top + dy);
    if (wait([&] { return ticked() != all; }, 800)) hit_y = top + dy;
  }
  if (hit_y < 0) {
    s.faults.push_back("no click on the list unticks a row (" + std::to_string(all) + " ticked)");
    return;
  }
  if (ticked() != all - 1) s.faults.push_back("a click changed " + std::to_string(all - ticked()) + " rows");
  settle(1200);  // a second click at once would be a double click
  screen::click(main_.x + left + 60, main_.y + hit_y);
  if (!wait([&] { return ticked() == all; }, 3000))
    s.faults.push_back("the row is not ticked again (" + std::to_string(ticked()) + " of " + std::to_string(all) + ")");
  if (list_marks() != marks) s.faults.push_back("the item list's marks differ after untick and tick");
}

// The mouse wheel over the list scrolls it: the screen over the list changes, and back.
void Road::step_wheel(Step& s) {
  const std::string box = probe_ ? probe_->eval(
                                       "(function () { var r = document.getElementById('setup')"
                                       ".getBoundingClientRect(); return [Math.round(r.left), Math.round(r.top),"
                                       " Math.round(r.width), Math.round(r.height)].join(','); })()")
                                 : std::string();
  int v[4] = {0, 0, 0, 0};
  if (std::sscanf(box.c_str(), "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]) != 4 || v[2] <= 0 || v[3] <= 0) {
    s.faults.push_back("the update menu has no list");
    return;
  }
  const screen::Box list{main_.x + kBrowserX + v[0], main_.y + kBrowserY + v[1], v[2], v[3]};
  const QImage before = forms::qt::grab_screen(list.x, list.y, list.w, list.h);
  screen::wheel(list.x + list.w / 2, list.y + list.h / 2, 3);
  settle(800);
  const QImage after = forms::qt::grab_screen(list.x, list.y, list.w, list.h);
  if (after == before) s.faults.push_back("the mouse wheel does not scroll the list");
  screen::wheel(list.x + list.w / 2, list.y + list.h / 2, -3);
  settle(800);
}

// Install: the download-and-install window over the main window, the main window locked
// while the run owns it (its menu does not answer a click), the insert-CD question for the
// update found nowhere answered No, and the run's end.
void Road::step_install(Step& s) {
  if (hooks_.before_install) hooks_.before_install();
  const size_t before = navigations(0, {}, nullptr);
  if (!click_element("install")) {
    s.faults.push_back("the update menu has no Install button");
    return;
  }
  auto down_shown = [&] {
    for (const auto& w : popups())
      if (sized(w.box, kDownW, kDownH)) return true;
    return false;
  };
  if (!wait(down_shown, 20000)) {
    s.faults.push_back("Install shows no download-and-install window");
    return;
  }
  if (!main_locked()) s.faults.push_back("the main window is not locked while the run owns it");
  // A person clicks the updates item of the main window meanwhile: nothing opens.
  const size_t mid = navigations(0, {}, nullptr);
  click_main(kLeftX, left_item_top(1, sub_open_) + kItemHalf);
  settle(1500);
  bool moved = false;
  navigations(mid, "start2.htm", &moved);
  if (moved) s.faults.push_back("a click on the main window's menu opened a page during the run");
  bool answered = false, unlocked_early = false;
  const bool ended = wait(
      [&] {
        for (const auto& w : popups()) {
          if (!answered && sized(w.box, kCdW, kCdH)) {
            QThread::msleep(500);
            at_cd_question(s, w.box);
            screen::click(w.box.x + kCdNoX, w.box.y + kCdNoY);
            answered = true;
            return false;
          }
        }
        const bool down = down_shown();
        if (down && !main_locked()) unlocked_early = true;
        return !down;
      },
      kRunWaitMs);
  if (!ended) s.faults.push_back("the run does not end");
  if (!answered) s.faults.push_back("no insert-CD question for the update found nowhere");
  if (unlocked_early) s.faults.push_back("the main window was unlocked while the run still owned it");
  // After the run the control sends its page to the finder, which lists what is left.
  if (!wait_page("update_menu.htm", before + 1, kPageWaitMs))
    s.faults.push_back("the update menu does not come back after the run (showing " + facts().file() + ")");
  settle(1000);
  if (main_locked()) s.faults.push_back("the main window stays locked after the run");
}

// The update menu's buttons after the run: Clear all, then Select all.
void Road::step_buttons(Step& s) {
  const auto f = facts();
  if (f.file() != "update_menu.htm") {
    s.faults.push_back("the update menu is not on show (" + f.file() + ")");
    return;
  }
  if (list_marks().empty()) {
    s.faults.push_back("the item list is empty after the run");
    return;
  }
  const std::string count_before = facts().count;
  click_element("unselectAll");
  if (!wait([] { return ticked() == 0; }, 8000))
    s.faults.push_back("Clear all leaves " + std::to_string(ticked()) + " rows ticked");
  if (!wait([&] { return facts().count != count_before; }, 5000))
    s.faults.push_back("Clear all leaves the count at \"" + count_before + "\"");
  click_element("selectAll");
  if (!wait([] { return ticked() == static_cast<int>(list_marks().size()); }, 8000))
    s.faults.push_back("Select all ticks " + std::to_string(ticked()) + " of " + std::to_string(list_marks().size()));
  settle(500);
  if (facts().status.find('(') != std::string::npos)
    s.faults.push_back("update_menu.htm: status \"" + facts().status + "\"");
}

// A second start with "start" hands over to the running program and ends; the first
// stays, its window back on the screen where it stood.
bool Road::start_again(Step& s) {
  QProcess second;
  second.setWorkingDirectory(QString::fromStdString(inst_));
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  second.setProcessEnvironment(program_.processEnvironment());
  second.start(QString::fromStdString(inst_ + "/tessaly.exe"), {"start"});
  if (!second.waitForStarted(10000)) {
    s.faults.push_back("the second start does not start");
    return false;
  }
  const bool ended = wait([&] { return second.state() == QProcess::NotRunning; }, 30000);
  if (!ended) {
    s.faults.push_back("the second start does not end");
    second.kill();
    second.waitForFinished(5000);
  }
  return ended;
}

void Road::step_second_start(Step& s) {
  if (!start_again(s)) return;
  if (program_.state() == QProcess::NotRunning) s.faults.push_back("the first instance ended");
  int mains = 0;
  for (const auto& w : plat::enum_windows())
    mains += w.visible && plat::iends_with(w.caption, mainapp::kMainCaptionTail);
  if (mains != 1) s.faults.push_back(std::to_string(mains) + " main windows");
  const bool back = wait(
      [&] {
        for (const auto& w : screen::windows_of(pid_))
          if (w.id == main_hwnd_) return w.box.x == main_.x && w.box.y == main_.y;
        return false;
      },
      10000);
  if (!back) s.faults.push_back("the main window is not back on the screen where it stood");
  settle(1000);
  if (back && !road::drawn(main_, 8, 3))
    s.faults.push_back("the main window is back but the screen shows nothing of it");
}

// The close button asks; Yes ends the program.
void Road::step_quit(Step& s) {
  click_main(kCloseX, kCloseY);
  screen::Box question;
  const bool asked = wait(
      [&] {
        for (const auto& w : popups())
          if (sized(w.box, kQuitW, kQuitH)) {
            question = w.box;
            return true;
          }
        return false;
      },
      10000);
  if (!asked) {
    s.faults.push_back("the close button asks no question");
    return;
  }
  settle(800);
  if (hooks_.after_step) {
    // The question is what the person sees at this step.
    Step shot{s.name + "-question", "the quit question", {}, 0};
    hooks_.after_step(shot);
    s.faults.insert(s.faults.end(), shot.faults.begin(), shot.faults.end());
  }
  // Enter answers the button with the focus, Yes when the question shows.
  screen::key(screen::kReturn);
  if (!wait([&] { return program_.state() == QProcess::NotRunning; }, 20000))
    s.faults.push_back("Enter (Yes) does not end the program");
}

bool Road::main_shown() {
  for (const auto& w : screen::windows_of(pid_))
    if (w.id == main_hwnd_) return true;
  return false;
}

screen::Shown_Window Road::top_window() {
  const auto all = screen::windows_of(pid_);
  return all.empty() ? screen::Shown_Window{} : all.back();
}

void Road::shot(Step& s, const std::string& what, const std::string& title) {
  if (!hooks_.after_step) return;
  settle(600);
  Step shot{s.name + "-" + what, title, {}, 0};
  hooks_.after_step(shot);
  s.faults.insert(s.faults.end(), shot.faults.begin(), shot.faults.end());
}

// The run's insert-CD question waits. A second start brings the main window up, and with it
// the run's windows above it, the question on top, where the keyboard goes; the main window
// stays locked: its menu opens no page, its minimise button leaves it on the screen.
void Road::at_cd_question(Step& s, const screen::Box& question) {
  shot(s, "cd-question", "the insert-CD question during the run");
  auto question_on_top = [&](const char* after) {
    const bool on_top = wait([&] { return sized(top_window().box, kCdW, kCdH); }, 5000);
    if (!on_top)
      s.faults.push_back(std::string("after ") + after + " the insert-CD question is not on top (on top: \"" +
                         top_window().title + "\" " + top_window().box.text() + ")");
  };
  const size_t pages = navigations(0, {}, nullptr);
  const std::string code = common::Center_Ini_Read("userinfo", "dll_ocx");
  if (start_again(s)) {
    settle(1500);
    question_on_top("a second start");
    if (!main_locked()) s.faults.push_back("the main window is not locked after a second start during the run");
    shot(s, "cd-second-start", "a second start while the insert-CD question waits");
  }
  // The system information item: no page opens, the page code stays.
  click_main(kLeftX, left_item_top(2, sub_open_) + kItemHalf);
  settle(1500);
  bool moved = false;
  navigations(pages, "sysinfo.htm", &moved);
  if (moved) s.faults.push_back("a click on the menu opened a page while the insert-CD question waits");
  if (common::Center_Ini_Read("userinfo", "dll_ocx") != code)
    s.faults.push_back("a click on the menu changed the page code to " +
                       common::Center_Ini_Read("userinfo", "dll_ocx"));
  // Minimise during the run: the window stays, the question with it on top.
  click_main(kMinX, kMinY);
  settle(1500);
  if (!main_shown()) s.faults.push_back("the minimise button takes the main window away during the run");
  question_on_top("a click on minimise");
  bool still = false;
  for (const auto& w : popups()) still = still || (w.box.x == question.x && w.box.y == question.y);
  if (!still) s.faults.push_back("the insert-CD question moved or went");
}

// The version window and the keyboard, over the start page: Esc and Enter close it as its
// close button does; while it is open the main window's minimise button leaves both on the
// screen, the version link opens no second window, and a second start brings it up on top;
// Alt+F4 on it asks whether the program should end too, and No keeps both.
void Road::step_version_keys(Step& s) {
  bool kor = false;
  navigations(0, "start.htm", &kor);
  const std::string start_page = kor ? "start.htm" : "start_eng.htm";
  const size_t before = navigations(0, {}, nullptr);
  left_item(3);
  if (!wait_page(start_page, before)) {
    s.faults.push_back(start_page + " does not open (showing " + facts().file() + ")");
    return;
  }
  settle(800);
  auto versions = [&] {
    int n = 0;
    for (const auto& w : popups()) n += sized(w.box, kVersionW, kVersionH);
    return n;
  };
  auto open = [&](const char* why) {
    if (!click_element("version")) {
      s.faults.push_back(std::string("the start page has no version link (") + why + ")");
      return false;
    }
    if (!wait([&] { return versions() == 1; }, 10000)) {
      s.faults.push_back(std::string("no version window (") + why + ")");
      return false;
    }
    settle(800);
    return true;
  };
  auto closed_by = [&](const char* what) {
    if (!wait([&] { return versions() == 0; }, 5000))
      s.faults.push_back(std::string(what) + " does not close the version window");
  };
  if (open("for Esc")) {
    screen::key(screen::kEscape);
    closed_by("Esc");
  }
  if (open("for Enter")) {
    screen::key(screen::kReturn);
    closed_by("Enter");
  }
  if (!open("under it")) return;
  click_main(kMinX, kMinY);
  settle(1500);
  if (!main_shown()) s.faults.push_back("the minimise button takes the main window away under the version window");
  click_element("version");
  settle(1500);
  if (versions() != 1) s.faults.push_back(std::to_string(versions()) + " version windows after a second click");
  if (start_again(s)) {
    settle(1500);
    if (!sized(top_window().box, kVersionW, kVersionH))
      s.faults.push_back("after a second start the version window is not on top (on top: \"" + top_window().title +
                         "\" " + top_window().box.text() + ")");
  }
  shot(s, "under", "the version window: minimise, its link again and a second start");
  // Alt+F4: its own question, a message box on top; Esc answers No.
  const auto shown_before = popups().size();
  screen::key(screen::kF4, true);
  if (!wait([&] { return popups().size() > shown_before; }, 5000)) {
    s.faults.push_back("Alt+F4 on the version window asks nothing");
  } else {
    shot(s, "altf4", "Alt+F4 on the version window");
    screen::key(screen::kEscape);
    if (!wait([&] { return popups().size() == shown_before; }, 5000)) s.faults.push_back("Esc leaves the question");
  }
  settle(800);
  if (program_.state() == QProcess::NotRunning) return;
  if (versions() != 1) s.faults.push_back("No to Alt+F4's question closed the version window");
  screen::key(screen::kEscape);
  closed_by("Esc after the question");
  settle(800);
  if (main_locked()) s.faults.push_back("the main window stays locked after the version window closed");
}

// The quit question and the keyboard: Esc, Tab and Enter (the focus on No), Alt+F4 each
// answer No: the question goes, the program stays.
void Road::step_quit_keys(Step& s) {
  struct Press {
    unsigned long key;
    bool alt;
  };
  struct Case {
    const char* name;
    std::vector<Press> keys;
  } cases[] = {
      {"esc", {{screen::kEscape, false}}},
      {"tab-enter", {{screen::kTab, false}, {screen::kReturn, false}}},
      {"altf4", {{screen::kF4, true}}},
  };
  auto question_shown = [&] {
    for (const auto& w : popups())
      if (sized(w.box, kQuitW, kQuitH)) return true;
    return false;
  };
  for (const Case& c : cases) {
    click_main(kCloseX, kCloseY);
    if (!wait(question_shown, 10000)) {
      s.faults.push_back(std::string("the close button asks no question (") + c.name + ")");
      return;
    }
    settle(800);
    for (const Press& p : c.keys) {
      screen::key(p.key, p.alt);
      if (c.keys.size() > 1 && &p == &c.keys.front()) shot(s, std::string(c.name), "the quit question, Tab");
    }
    if (!wait([&] { return !question_shown(); }, 5000))
      s.faults.push_back(std::string("the quit question stays after ") + c.name);
    settle(800);
    if (program_.state() == QProcess::NotRunning) {
      s.faults.push_back(std::string("the program ended after ") + c.name);
      return;
    }
  }
}

std::vector<Step> Road::run() {
  road::Step_Loop go(*this, hooks_.after_step);
  std::vector<Step>& steps = go.steps;
  go("start", "tessaly.exe started: the start page", [&](Step& s) { step_start(s); });
  if (main_.w == 0) return steps;
  go("version", "the start page's version link", [&](Step& s) { step_version(s); });
  for (int round = 1; round <= 2; ++round) {
    const std::string r = round == 1 ? "" : "-again";
    go("home" + r, "left menu: home (the finder, then the update menu)",
       [&](Step& s) { step_menu_page(s, 0, false, "start1.htm"); });
    go("updates" + r, "left menu: updates", [&](Step& s) { step_menu_page(s, 1, false, "start2.htm"); });
    go("drivers" + r, "updates sub-menu: drivers", [&](Step& s) { step_menu_page(s, 0, true, "driver.htm"); });
    go("software" + r, "updates sub-menu: software", [&](Step& s) { step_menu_page(s, 1, true, "software.htm"); });
    go("windows" + r, "updates sub-menu: Windows updates",
       [&](Step& s) { step_menu_page(s, 2, true, "w_update.htm"); });
    go("sysinfo" + r, "left menu: system information", [&](Step& s) { step_menu_page(s, 2, false, "sysinfo.htm"); });
    bool kor = false;
    navigations(0, "start.htm", &kor);
    go("start-item" + r, "left menu: the start page",
       [&](Step& s) { step_menu_page(s, 3, false, kor ? "start.htm" : "start_eng.htm"); });
    go("options" + r, "top bar: options", [&](Step& s) { step_options(s); });
    go("network" + r, "options menu: the network panel, both choices", [&](Step& s) { step_network(s); });
    go("options-page" + r, "options menu: the options page", [&](Step& s) { step_options_page(s); });
    go("help" + r, "top bar: help", [&](Step& s) { step_help(s); });
    go("home-button" + r, "top bar: home (the update menu)", [&](Step& s) { step_home_button(s); });
  }
  go("row", "update menu: a row unticked and ticked again", [&](Step& s) { step_row(s); });
  go("wheel", "update menu: the mouse wheel over the list", [&](Step& s) { step_wheel(s); });
  go("install", "update menu: Install (the CD question answered No)", [&](Step& s) { step_install(s); });
  go("buttons", "update menu after the run: Clear all, Select all", [&](Step& s) { step_buttons(s); });
  go("minimise", "top bar: minimise", [&](Step& s) { step_minimise(s); });
  go("second-start", "a second start of tessaly.exe with \"start\"", [&](Step& s) { step_second_start(s); });
  go("version-keys", "the version window: Esc, Enter, minimise under it, Alt+F4",
     [&](Step& s) { step_version_keys(s); });
  go("quit-keys", "the quit question: Esc, Tab and Enter, Alt+F4 (each No)", [&](Step& s) { step_quit_keys(s); });
  go("quit", "the close button, Enter (Yes)", [&](Step& s) {
    go.may_end();
    step_quit(s);
  });
  return steps;
}

}  // namespace mainroad
