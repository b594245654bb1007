#pragma once
// A temporary machine for the list-and-setup control without a page: the install folder
// named in the settings, the page code of the home page, the web settings file, the text
// table, item lists written by the test, a site that records where the control sends its
// page, and a download window that records the run it is handed.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "forms/testing.h"
#include "objhost/object.h"
#include "pagecontrols/setupctl/control_windows.h"
#include "pagecontrols/setupctl/setup_module.h"
#include "pagecontrols/setupctl/tessalyausetup.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/xml.h"
#include "temp_machine.h"

namespace setupctltest {

using pagecontrols::Setup_Module;
using pagecontrols::tessalyausetup;

inline constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";

// An item of up_list.xml; the attributes a test does not name take the values of an item
// the finder wrote for a download.
struct Item {
  std::string id;
  std::string webselect = "1";
  std::string filesrc = "NETWORK";
  std::string setup = "0";
  std::string runsetup = "0";
  std::string fileupchk = "0";
};

// A record of up_down.xml.
struct Record {
  std::string id;
  std::string title;
  std::string condition = "0";
  std::string priority = "1";
  std::string size = "1000";
  std::string version = "1.0";
  std::string desc = "";
  std::string silent = "1";
  std::string typedesc = "";
};

inline std::string Attr_Text(std::string_view v) {
  std::string out;
  for (char c : v) {
    if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else if (c == '<')
      out += "&lt;";
    else
      out += c;
  }
  return out;
}

inline std::string List_Xml(const std::vector<Item>& items) {
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n";
  for (const auto& i : items)
    s += "<item id=\"" + Attr_Text(i.id) + "\" detect=\"\" webselect=\"" + i.webselect +
         "\" downselect=\"0\" download=\"0\" runsetup=\"" + i.runsetup + "\" setup=\"" + i.setup + "\" fileupchk=\"" +
         i.fileupchk + "\" filesrc=\"" + i.filesrc + "\"/>\r\n";
  return s + "</root>\r\n";
}

inline std::string Down_Xml(const std::vector<Record>& records) {
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n";
  for (const auto& r : records)
    s += "<user_update up_listid=\"" + Attr_Text(r.id) + "\" up_type=\"D\" up_typever=\"" + r.version +
         "\" up_priority=\"" + r.priority + "\" up_condition=\"" + Attr_Text(r.condition) + "\" up_silent=\"" +
         r.silent + "\" up_typedesc=\"" + Attr_Text(r.typedesc) + "\" up_filename=\"setup.exe\" up_filesize=\"" +
         r.size + "\" up_reasontitle=\"" + Attr_Text(r.title) + "\" up_reasondesc=\"" + Attr_Text(r.desc) +
         "\" up_reasondesc_up=\"\"/>\r\n";
  return s + "</root>\r\n";
}

// The page the control sits on: it records where the control sends it.
class Recording_Site : public objhost::Site {
 public:
  void navigate(std::string_view url) override { navigations.emplace_back(url); }
  Box box() const override { return {0, 0, 434, 420}; }
  plat::Hwnd main_window() const override { return 0; }
  std::string document_path() const override { return std::string(kInst) + "html\\update\\update_menu.htm"; }
  std::vector<std::string> navigations;
};

class Bag : public objhost::PropertyBag {
 public:
  explicit Bag(std::map<std::string, std::string> v) : values_(std::move(v)) {}
  bool Read(std::string_view name, objhost::Value& out) const override {
    auto it = values_.find(std::string(name));
    if (it == values_.end()) return false;
    out = objhost::Value::bstr(it->second);
    return true;
  }

 private:
  std::map<std::string, std::string> values_;
};

// What the download window was handed, at the moment it was shown.
struct Handed_Run {
  engine::Order_Lists lists;
  std::map<std::string, std::pair<std::string, bool>> elements;
  std::string run_mode;
  std::string tessaly_job;
  std::string batchsetup;
  bool run_busy = false;
};

class Recording_Window : public pagecontrols::Down_Window {
 public:
  Recording_Window(Setup_Module& m, std::vector<Handed_Run>& runs, std::function<void(Setup_Module&)> during)
      : m_(m), runs_(runs), during_(std::move(during)) {}
  engine::Order_Lists& Lists() override { return lists_; }
  void Element_Set(std::string_view element, std::optional<std::string> caption, std::optional<bool> visible) override {
    auto& e = elements_[std::string(element)];
    if (caption) e.first = *caption;
    if (visible) e.second = *visible;
  }
  // The captions and visibility the control gave the window's elements so far.
  const std::map<std::string, std::pair<std::string, bool>>& elements() const { return elements_; }
  void Show_Owned(forms::Form&) override {
    runs_.push_back({lists_, elements_, m_.Run.Run_Mode, common::Center_Ini_Read("userinfo", "tessaly_job"),
                     common::Center_Ini_Read("userinfo", "batchsetup"), m_.Run.Run_Busy()});
    if (during_) during_(m_);
    Setup_Module* m = &m_;
    forms::Post([m] { m->Run.Window_Closed = true; });
  }

 private:
  Setup_Module& m_;
  std::vector<Handed_Run>& runs_;
  std::function<void(Setup_Module&)> during_;
  engine::Order_Lists lists_;
  std::map<std::string, std::pair<std::string, bool>> elements_;
};

// Answers the prerequisite confirmation as the user would, from a queue; what each dialog
// asked is kept.
class Confirm_Answers {
 public:
  struct Asked {
    std::string heading, explanation, titles;
  };
  Confirm_Answers() {
    form_.Load();
    timer_.Interval = 10;
    timer_.Tick = [this] { poll(); };
    timer_.Enabled = true;
  }
  void answer(bool yes) { answers_.push_back(yes); }
  std::vector<Asked> asked;

 private:
  // The dialog is looked up by name, so a control loaded from its page library is answered too.
  void poll() {
    forms::Form* d = forms::Find_Form("frmMsgConShow");
    if (!d || !d->Visible.get()) return;
    auto caption = [d](const char* name) { return static_cast<forms::Label*>(d->Controls(name))->Caption.get(); };
    asked.push_back(
        {caption("Label1"), caption("Label2"), static_cast<forms::RichTextBox*>(d->Controls("Title_List"))->Text()});
    const bool yes = !answers_.empty() && answers_.front();
    if (!answers_.empty()) answers_.pop_front();
    d->Controls(yes ? "img_Yes" : "img_No")->click();
  }
  forms::Form form_{"Confirm_Answers"};
  forms::Timer timer_{&form_, "Timer1"};
  std::deque<bool> answers_;
};

class Control_Machine {
 public:
  explicit Control_Machine(std::string_view facts = ncutest::kEnglishDesktop) : machine(facts) {
    common::Center_Ini_Write("autoplay", "inst_path", kInst);
    common::Center_Ini_Write("userinfo", "dll_ocx", "1");
    common::App_Path_Set("C:\\Program Files\\Norvik\\update");
    machine.write(std::string(kInst) + "msg_lang.xml",
                  *plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml"));
    machine.write(std::string(kInst) + "html\\norvikmaster.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root><PATHS/><web_detect>1</web_detect></root>\r\n");
    m = Setup_Module();
    m.Down_Window_Make = [this](Setup_Module& mod) -> std::unique_ptr<pagecontrols::Down_Window> {
      return std::make_unique<Recording_Window>(mod, runs, during_run);
    };
  }

  void list(const std::vector<Item>& items) const {
    machine.write(std::string(kInst) + "up_list.xml", List_Xml(items));
  }
  void down(const std::vector<Record>& records) const {
    machine.write(std::string(kInst) + "up_down.xml", Down_Xml(records));
  }
  std::string list_text() const { return plat::read_file(std::string(kInst) + "up_list.xml").value_or(""); }

  // webselect of every item of up_list.xml, "id=flag" in document order.
  std::vector<std::string> webselect() const {
    std::vector<std::string> out;
    plat::XmlDoc doc;
    if (!doc.load(std::string(kInst) + "up_list.xml")) return out;
    for (const auto& x : doc.select_all("//item"))
      out.push_back(std::string(x.node().attribute("id").value()) + "=" + x.node().attribute("webselect").value());
    return out;
  }

  // A control as a page makes it: sited, given its parameter, shown.
  std::unique_ptr<tessalyausetup> control(std::string upsetup = "start") {
    auto c = std::make_unique<tessalyausetup>(m);
    c->SetClientSite(&site);
    c->ReadProperties(Bag({{"UpSetup", upsetup}}));
    c->Show();
    return c;
  }

  ncutest::TempMachine machine;
  forms::VirtualSession session;
  Setup_Module& m = pagecontrols::Module();
  Recording_Site site;
  std::vector<Handed_Run> runs;
  std::function<void(Setup_Module&)> during_run;
};

}  // namespace setupctltest
