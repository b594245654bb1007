// Every form of every program as a person sees it. The window tools show the system's forms
// filled as during a run, on a Korean notebook and an English desktop made by the machine
// tool, and each form checks itself as it shows (forms/form_check.h): no text without the
// room to show it whole, no window at the screen's corner or past its edges. Every form class
// of the sources is shown by a tool, or named below with why no tool shows it: a window no
// person sees, or one that a road test shows and checks on its way.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "forms/qt/display.h"
#include "platform/events.h"
#include "platform/machine.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kToolWaitMs = 300000;

// The window tools and what each shows.
constexpr const char* kTools[] = {"ncu-gallery", "ncu-traywindows", "ncu-agentwindows", "ncu-mainwindows"};

// Form classes that no window tool shows, and why. A window a person sees belongs in a tool;
// those of the setup programs are still to come there.
const std::map<std::string, std::string> kNotShownByTools = {
    {"traycenter::frmMain", "the tray program's hidden window: the icon's messages and the timers"},
    {"traycenter::frmMsgShow", "no road of the tray program opens it"},
    {"common::frmPool", "the hidden loader of the tray program's find page"},
    {"webagent::frmMain", "the agent's hidden window of the site check"},
    {"webagent::frmtmp", "the agent's hidden window that owns the library's windows"},
    {"webagent::frmPopTmp", "a holder of 1 x 1 pixel inside the main window"},
    {"webagent::frm_find", "the setup watch: hidden, it waits for the setup's programs"},
    {"setuptools::frmMain", "the link maker's hidden window: its timer makes the shortcuts"},
    {"pagecontrols::frmMain", "the list controls' hidden windows of the server test"},
    {"pagecontrols::frmPopup", "the list control's overlay: on the main program's road (view_road)"},
    {"pagecontrols::frmMsgConShow", "the list control's question: on the main program's road (view_road)"},
    {"pagecontrols::frmMsgCDShow", "the list control's CD question: on the main program's road (view_road)"},
    {"pagecontrols::frmDownTmp", "the list control's download window: on the main program's road (view_road)"},
    {"setuptools::autoup::frmMain", "the self-updater's window: no window tool shows it yet"},
    {"setuptools::autoup::frmTrans", "the self-updater's backdrop: no window tool shows it yet"},
    {"setuptools::frmDiscStatus", "the CD start program's status: no window tool shows it yet"},
    {"setuptools::frmDiscShadow", "the CD start program's shadow: no window tool shows it yet"},
    {"setuptools::frmUpdating", "the batch setup's install window: no window tool shows it yet"},
    {"setuptools::frmUpdating_Web", "the batch setup's web install window: no window tool shows it yet"},
};

// The form classes of the sources: "namespace::Class" for every class that derives, at any
// depth, from forms::Form; a class that only other forms derive from counts through them.
std::set<std::string> Form_Classes() {
  struct Class_Of {
    std::string ns, base;
  };
  std::map<std::string, Class_Of> classes;  // by "namespace::Class"
  const QRegularExpression decl(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+([\w:]+))");
  const QRegularExpression space(R"(^namespace\s+([\w:]+)\s*\{)", QRegularExpression::MultilineOption);
  for (const char* dir :
       {"common", "engine", "install", "mainapp", "pagecontrols", "setuptools", "traycenter", "webagent"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(NCU_SOURCE_DIR) / dir)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      const QString s = QString::fromStdString(text.str());
      const std::string ns = space.match(s).captured(1).toStdString();
      for (auto it = decl.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        classes[ns + "::" + m.captured(1).toStdString()] = Class_Of{ns, m.captured(2).toStdString()};
      }
    }
  }
  // A base names a class of the same namespace, or one with its namespace.
  const auto base_key = [&](const Class_Of& c) {
    return c.base.find("::") == std::string::npos ? c.ns + "::" + c.base : c.base;
  };
  std::set<std::string> forms, bases;
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [name, c] : classes) {
      if (forms.count(name)) continue;
      const std::string base = base_key(c);
      if (c.base == "forms::Form" || forms.count(base)) {
        forms.insert(name);
        if (c.base != "forms::Form") bases.insert(base);
        grew = true;
      }
    }
  }
  for (const std::string& b : bases) forms.erase(b);
  return forms;
}

int Tool(const std::string& tool, const QStringList& args, const fs::path& machine) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("NCU_MACHINE", QString::fromStdString(machine.string()));
  env.remove("NCU_DISPLAY");
  // The main window's browser: the page engine draws in software on a virtual display, with
  // the display's GL that this test's own windows go without.
  env.remove("QT_XCB_GL_INTEGRATION");
  if (!env.contains("QT_QUICK_BACKEND")) env.insert("QT_QUICK_BACKEND", "software");
  if (!env.contains("QTWEBENGINE_CHROMIUM_FLAGS")) env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  // The browser engine that a tool loads keeps allocations of its own to the end.
  env.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
  p.setProcessEnvironment(env);
  p.start(QString::fromStdString(ncutest::bin_path(tool).string()), args);
  if (!p.waitForFinished(kToolWaitMs)) {
    p.kill();
    p.waitForFinished(5000);
    return -1;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

TEST(AllForms, EveryFormShowsItsTextsWholeOnTheScreen) {
  if (!forms::qt::start_display(forms::qt::Display_Mode::Display))
    GTEST_SKIP() << "no display for real windows: " << forms::qt::display_refusal();
  ncutest::TempMachine temp;
  std::set<std::string> shown;
  for (const char* profile : {"korean-notebook", "english-desktop"}) {
    SCOPED_TRACE(profile);
    const fs::path dir = temp.root() / profile;
    ASSERT_EQ(Tool("ncumachine", {"create", QString::fromStdString(dir.string()), profile}, temp.root()), 0);
    QTemporaryDir shots;
    for (const char* tool : kTools) {
      SCOPED_TRACE(tool);
      EXPECT_EQ(Tool(tool, {"--screenshots", shots.path()}, dir), 0);
    }
    plat::set_machine_root(dir);
    for (const auto& e : plat::read_events()) {
      const std::string kind = plat::event_field(e, "kind");
      if (kind == "form_shown") shown.insert(plat::event_field(e, "type"));
      if (kind == "form_fault") ADD_FAILURE() << plat::event_field(e, "type") << ": " << plat::event_field(e, "fault");
    }
    plat::set_machine_root(temp.root());
  }
  // Every form class is shown, or named with the reason why not.
  const std::set<std::string> classes = Form_Classes();
  ASSERT_TRUE(classes.count("traycenter::frmUpdate_Start") && classes.count("webagent::frmtmp") &&
              classes.count("setuptools::autoup::frmMain") && !classes.count("traycenter::Check_List_Window"))
      << "the sources' form classes are not read as they are written";
  for (const std::string& form : classes) {
    if (form.rfind("gallery::", 0) == 0) continue;
    EXPECT_TRUE(shown.count(form) || kNotShownByTools.count(form))
        << form << " is shown by no window tool and not named as a window no person sees";
  }
  for (const auto& [form, why] : kNotShownByTools) {
    EXPECT_TRUE(classes.count(form)) << form << " is named but no such form is left (" << why << ")";
    EXPECT_FALSE(shown.count(form)) << form << " is shown by a tool now: take it off the list";
  }
}

}  // namespace
