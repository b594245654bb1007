#pragma once
// A tray program on a temporary Korean notebook, the virtual clock and the local update
// server: the catalogue cabinet of the model with a few Windows updates, their install
// files, the text table in the program folder.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../engine/engine_fixtures.h"
#include "common/App_Path.h"
#include "common/get_userinfo.h"
#include "common/user_Msg.h"
#include "forms/testing.h"
#include "gcab.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/xml.h"
#include "programs.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/subMain.h"
#include "update_server.h"

namespace traytest {

inline constexpr const char* kInst = "C:\\Program Files\\Norvik\\update\\";
inline constexpr const char* kProg = "C:\\Program Files\\Norvik\\update";
inline constexpr const char* kCab = "/drvdata/xml/0012/NT-R560.cab";
inline constexpr const char* kCheck = "/drvdata/check.dat";

// One update of the catalogue: its id, its install file's name and bytes, its priority.
struct Update {
  std::string id, filename, bytes, priority = "1";
};

inline std::string Bytes(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 251);
  return s;
}

struct Tray : ::testing::Test {
  ncutest::TempMachine machine{ncutest::kKoreanNotebook};
  ncutest::ProcessReaper reaper;
  ncutest::UpdateServer server;
  forms::VirtualSession session;
  std::unique_ptr<traycenter::Tray_Program> p;
  bool ended = false;
  std::vector<Update> updates = {{"070101_W_KB900001", "kb900001.exe", Bytes(40000, 1)},
                                 {"070103_W_KB900002", "kb900002.exe", Bytes(25000, 2)}};

  void SetUp() override {
    if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
    common::App_Path_Set(kProg);
    plat::make_dirs(std::string(kInst) + "html\\down");
    const auto table = plat::host_read(std::string(NCU_SOURCE_DIR) + "/data/msg_lang.xml");
    ASSERT_TRUE(table);
    machine.write(std::string(kInst) + "msg_lang.xml", *table);
    ncutest::install_program(machine, "extrac32", "C:\\WINDOWS\\system32\\extrac32.exe");
    machine.write(std::string(kInst) + "driver.xml", enginetest::Driver_Xml({}));
    common::Center_Ini_Write("autoplay", "inst_path", kInst);
    common::Center_Ini_Write("userinfo", "sitename", server.url());
    common::Center_Ini_Write("userinfo", "ipname", "127.0.0.1");
    common::Center_Ini_Write("userinfo", "opt", "2");
    server.put(kCheck, "ok");
    Serve();
    p = std::make_unique<traycenter::Tray_Program>();
  }
  void TearDown() override { common::App_Path_Set(""); }

  // The catalogue cabinet and the install files of `updates`.
  void Serve() {
    std::vector<engine::Update_Values> recs;
    for (const auto& u : updates) {
      recs.push_back(enginetest::Record({{"up_listid", u.id},
                                         {"up_type", "W"},
                                         {"up_typevds", u.id.substr(9)},
                                         {"up_install_con", ""},
                                         {"up_install_str", ""},
                                         {"up_devlang", enginetest::kAbsent},
                                         {"up_priority", u.priority},
                                         {"up_reasontitle", "Title of " + u.id},
                                         {"up_filepath", "files"},
                                         {"up_filename", u.filename},
                                         {"up_filesize", std::to_string(u.bytes.size())}}));
      server.put("/drvdata/files/" + u.filename, u.bytes);
    }
    ASSERT_TRUE(ncutest::make_cab(server.site() / "drvdata" / "xml" / "0012" / "NT-R560.cab",
                                  {{"up_temp_tmp.xml", enginetest::Catalogue_Xml(recs)}}, machine.root() / "cab-src"));
  }

  // Starts the program as a logon start does.
  void Start(const std::string& args = "") {
    try {
      traycenter::Main(*p, args);
    } catch (const forms::ProgramEnd&) {
      ended = true;
    }
  }
  // Lets the program run for ms of the virtual clock; false once it has ended.
  bool Run(int64_t ms) {
    if (ended) return false;
    try {
      forms::advance(ms);
    } catch (const forms::ProgramEnd&) {
      ended = true;
    }
    return !ended;
  }

  // Runs an action of the user or of another program; false when it ended the program.
  template <class F>
  bool Act(F f) {
    try {
      f();
    } catch (const forms::ProgramEnd&) {
      ended = true;
    }
    return !ended;
  }
  // Runs until done() holds (true) or limit_ms of the virtual clock passed. Network waits
  // move the virtual clock by their polls, so roads wait for what they expect, not for a
  // fixed time.
  bool Run_Until(const std::function<bool()>& done, int64_t limit_ms) {
    if (ended) return done();
    try {
      return forms::run_until(done, limit_ms);
    } catch (const forms::ProgramEnd&) {
      ended = true;
    }
    return done();
  }
  // Runs until the virtual clock shows t.
  bool Run_To(int64_t t) { return Run(t - session.now()); }

  static std::string Ini(const char* key) { return common::Center_Ini_Read("userinfo", key); }
  std::string Path(const Update& u) const { return std::string(kInst) + "update\\" + u.id + "\\" + u.filename; }

  // The attributes of every item, by id.
  std::map<std::string, std::map<std::string, std::string>> Items() const {
    std::map<std::string, std::map<std::string, std::string>> out;
    plat::XmlDoc doc;
    doc.load(std::string(kInst) + "up_list_1.xml");
    for (const auto& x : doc.select_all("//item"))
      for (auto a : x.node().attributes()) out[plat::xml_attr(x.node(), "id")][a.name()] = a.value();
    return out;
  }
  // Writes the item list from (id, setup, download, downselect) rows; the catalogue from
  // (id, priority) of the same ids.
  void Items_Write(const std::vector<std::vector<std::string>>& rows) {
    std::string list = "<?xml version='1.0' encoding='utf-8'?>\r\n<root>";
    std::vector<engine::Update_Values> recs;
    for (const auto& r : rows) {
      list += "<item id=\"" + r[0] + "\" detect=\"" + r[0].substr(9) + "\" webselect=\"0\" downselect=\"" + r[3] +
              "\" curselect=\"1\" setupselect=\"1\" download=\"" + r[2] + "\" runsetup=\"0\" setup=\"" + r[1] +
              "\" setupsrc=\"\" srvdate=\"\" patch=\"2\" fileupchk=\"0\" filesrc=\"NETWORK\"/>";
      recs.push_back(enginetest::Record({{"up_listid", r[0]}, {"up_priority", r.size() > 4 ? r[4] : "1"}}));
    }
    machine.write(std::string(kInst) + "up_list_1.xml", list + "</root>");
    machine.write(std::string(kInst) + "up_down.xml", enginetest::Catalogue_Xml(recs));
  }
  size_t Count(const char* url_path) const { return server.requests(url_path).size(); }
};

}  // namespace traytest
