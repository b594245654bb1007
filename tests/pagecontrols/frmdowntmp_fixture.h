#pragma once
// Install runs of the list-and-setup control through its real download-and-install window:
// the local update server as the update site, catalogue records whose files it serves, the
// control shown and Install pressed, and the user's answers to the insert-CD question and
// the window's own questions.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "forms/dialogs.h"
#include "installers.h"
#include "pagecontrols/setupctl/frmDownTmp.h"
#include "platform/file.h"
#include "platform/xml.h"
#include "programs.h"
#include "setupctl_fixture.h"
#include "update_server.h"

namespace downwintest {

using namespace setupctltest;

// An update of a run: its catalogue record and the file the server holds for it at
// /drvdata/<id>/<file>.
struct Update {
  std::string id;
  std::string bytes;  // the file on the server; empty: none
  std::string condition = "0";
  std::string setuptype = "1";
  std::string exename = "0";
  std::string silent = "0";
  std::string setupinf = "";
  std::string typevds = "";
  int64_t size = -1;  // up_filesize; -1: the file's length
  std::string file = "setup.exe";
  std::string silent_uppar = "";
  std::string fileupchk = "0";  // of the item in up_list.xml
};

inline std::string Records_Xml(const std::vector<Update>& updates) {
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n";
  for (const auto& u : updates) {
    const int64_t size = u.size >= 0 ? u.size : static_cast<int64_t>(u.bytes.size());
    s += "<user_update up_listid=\"" + Attr_Text(u.id) + "\" up_type=\"D\" up_typever=\"1.0\" up_typevds=\"" +
         Attr_Text(u.typevds) + "\" up_priority=\"1\" up_condition=\"" + Attr_Text(u.condition) + "\" up_setuptype=\"" +
         u.setuptype + "\" up_exename=\"" + u.exename + "\" up_silent=\"" + u.silent +
         "\" up_silent_par=\"/s\" up_silent_uppar=\"" + Attr_Text(u.silent_uppar) + "\" up_setupinf=\"" +
         Attr_Text(u.setupinf) + "\" up_excep=\"0\" up_patch=\"1\"" + " up_filepath=\"" + Attr_Text(u.id) +
         "\" up_filename=\"" + Attr_Text(u.file) + "\" up_filesize=\"" + std::to_string(size) +
         "\" up_reasontitle=\"Title " + Attr_Text(u.id) + "\" up_reasondesc=\"\" up_reasondesc_up=\"\"/>\r\n";
  }
  return s + "</root>\r\n";
}

// Runs an action once, inside the message loop, as soon as the condition holds.
class When {
 public:
  When(std::function<bool()> condition, std::function<void()> action)
      : condition_(std::move(condition)), action_(std::move(action)) {
    form_.Load();
    timer_.Interval = 10;
    timer_.Tick = [this] {
      if (done || !condition_()) return;
      done = true;
      timer_.Enabled = false;
      action_();
    };
    timer_.Enabled = true;
  }
  bool done = false;

 private:
  std::function<bool()> condition_;
  std::function<void()> action_;
  forms::Form form_{"When"};
  forms::Timer timer_{&form_, "Timer1"};
};

// Answers the insert-CD question: Yes (look again) while answers are queued, else No.
class Cd_Answers {
 public:
  Cd_Answers() {
    form_.Load();
    timer_.Interval = 10;
    timer_.Tick = [this] {
      forms::Form* d = forms::Find_Form("frmMsgCDShow");
      if (!d || !d->Visible.get()) return;
      ++asked;
      if (before_answer) before_answer(asked);
      const bool yes = !answers.empty() && answers.front();
      if (!answers.empty()) answers.pop_front();
      d->Controls(yes ? "img_Yes" : "img_No")->click();
    };
    timer_.Enabled = true;
  }
  std::deque<bool> answers;
  int asked = 0;
  // What the user does before answering question number n (from 1): inserts the CD, ...
  std::function<void(int n)> before_answer;

 private:
  forms::Form form_{"Cd_Answers"};
  forms::Timer timer_{&form_, "Timer1"};
};

class Run_Machine {
 public:
  explicit Run_Machine(std::string_view facts = ncutest::kEnglishDesktop) : t(facts) {
    t.m.Down_Window_Make = pagecontrols::Down_Window_Create;
    server.put("/drvdata/check.dat", "ok");
    common::Center_Ini_Write("userinfo", "sitename", server.url());
    common::Center_Ini_Write("userinfo", "ipname", "127.0.0.1");
    common::Center_Ini_Write("userinfo", "netuse", "1");
  }

  // The catalogue, the item list (every update selected, to be fetched) and the server's files.
  void updates(const std::vector<Update>& u) {
    t.machine.write(std::string(kInst) + "up_down.xml", Records_Xml(u));
    std::vector<Item> items;
    for (const auto& x : u) {
      items.push_back({.id = x.id, .fileupchk = x.fileupchk});
      if (!x.bytes.empty()) server.put("/drvdata/" + x.id + "/" + x.file, x.bytes);
    }
    t.list(items);
  }

  // The control shown, Install pressed: returns once the run's window has closed.
  void run() {
    auto c = t.control();
    c->cmd_Setup_Total_Click();
  }

  static std::string Update_File(std::string_view id, std::string_view file = "setup.exe") {
    return std::string(kInst) + "update\\" + std::string(id) + "\\" + std::string(file);
  }

  // An attribute of an item of a list of the install folder ("" when the item or the
  // attribute is missing, "<none>" when the list does not load).
  static std::string Attr(std::string_view list, std::string_view id, std::string_view name) {
    const std::string got = ncutest::item_attr(std::string(kInst) + std::string(list), id, name, "");
    return got == "<no list>" ? "<none>" : got;
  }

  // The Range header of every request for an update's file, in order ("" for a plain GET).
  std::vector<std::string> ranges(std::string_view id, std::string_view file = "setup.exe") const {
    std::vector<std::string> out;
    for (const auto& r : server.requests("/drvdata/" + std::string(id) + "/" + std::string(file)))
      out.push_back(r.header("Range"));
    return out;
  }

  ncutest::UpdateServer server;
  Control_Machine t;
  Cd_Answers cd;
};

}  // namespace downwintest
