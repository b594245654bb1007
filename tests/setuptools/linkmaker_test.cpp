#include <gtest/gtest.h>

#include <set>

#include "common/modregistry.h"
#include "forms/testing.h"
#include "platform/file.h"
#include "platform/shell_folders.h"
#include "platform/shell_link.h"
#include "programs.h"
#include "setuptools/linkmaker/frmMain.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;
namespace fs = std::filesystem;

constexpr const char* kFolder = "C:\\Program Files\\Norvik\\update";
// Old copies are one program of the build, new copies another, so a swap shows
// in the files.
constexpr const char* kOldBin = "taskend";
constexpr const char* kNewBin = "traystub";

std::string at(std::string_view name) { return std::string(kFolder) + "\\" + std::string(name); }

std::string run_value() {
  return common::Reg_Sz_Read(plat::HKEY_LOCAL_MACHINE, setuptools::kRunKey, setuptools::kRunValue);
}

// The commands of the programs this process started.
std::vector<std::string> started() {
  std::vector<std::string> out;
  for (const auto& e : ncutest::events_of("process_start")) out.push_back(plat::event_field(e, "command"));
  return out;
}

// Which build program a file of the machine is ("" when missing).
std::string bin_of(const TempMachine& m, std::string_view win) {
  const fs::path host = m.host(win);
  if (!fs::exists(host)) return "";
  return fs::canonical(host) == fs::canonical(ncutest::bin_path(kNewBin)) ? "new" : "old";
}

void run_linkmaker(std::string_view command) {
  setuptools::frmMain form(kFolder, std::string(command));
  form.Load();
  forms::advance(setuptools::kStartDelayMs - 1);
  EXPECT_TRUE(form.Loaded()) << "nothing happens before two seconds";
  forms::advance(1000);
  EXPECT_FALSE(form.Loaded());
}

plat::ShellLink expected_link() {
  plat::ShellLink l;
  l.target = at("tslautoup.exe");
  l.arguments = "tessaly";
  l.description = "tslautoup.exe";
  l.working_dir = kFolder;
  l.show_command = 1;
  l.icon_location = at("new1.ico");
  return l;
}

TEST(Linkmaker, SwapsStartsAndWritesEntryPoints) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;  // name, build program
    const char* command;
    std::map<std::string, std::string> after;  // name -> "old"/"new"; names not listed are gone
    const char* start;                         // the command started, "" for none
  };
  const std::string ts = "\"" + at("tslautoup.exe") + "\"";
  const std::string ap = "\"" + at("autopatch.exe") + "\"";
  const Case cases[] = {
      {"repair", {{"tslautoup.exe", kOldBin}}, "update", {{"tslautoup.exe", "old"}}, "tslautoup update"},
      {"new updater",
       {{"tslautoup.exe", kOldBin}, {"tslautoup.new", kNewBin}, {"autopatch.exe", kOldBin}},
       " updcenter ",
       {{"tslautoup.exe", "new"}},
       "tslautoup updcenter"},
      {"new copy alone", {{"tslautoup.new", kNewBin}}, "tessaly", {{"tslautoup.exe", "new"}}, "tslautoup tessaly"},
      {"both new",
       {{"autopatch.exe", kOldBin}, {"autopatch.new", kNewBin}, {"tslautoup.exe", kOldBin}, {"tslautoup.new", kNewBin}},
       "tessaly",
       {{"tslautoup.exe", "new"}},
       "tslautoup tessaly"},
      {"autopatch.new alone", {{"autopatch.new", kNewBin}}, "tessaly", {{"autopatch.new", "new"}}, ""},
      {"autopatch alone", {{"autopatch.exe", kOldBin}}, "tessaly", {{"autopatch.exe", "old"}}, "autopatch tessaly"},
      {"autopatch with new",
       {{"autopatch.exe", kOldBin}, {"autopatch.new", kNewBin}},
       "update",
       {{"autopatch.exe", "new"}},
       "autopatch update"},
      {"empty command", {{"tslautoup.exe", kOldBin}}, "", {{"tslautoup.exe", "old"}}, "tslautoup"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempMachine m;
    ncutest::ProcessReaper reaper;
    forms::VirtualSession session;
    for (const auto& [name, bin] : c.files) ncutest::install_program(m, bin, at(name));
    run_linkmaker(c.command);

    for (const char* name : {"tslautoup.exe", "tslautoup.new", "autopatch.exe", "autopatch.new"}) {
      const auto it = c.after.find(name);
      EXPECT_EQ(bin_of(m, at(name)), it == c.after.end() ? "" : it->second) << name;
    }
    EXPECT_FALSE(plat::file_exists(at("tslautoup.exe.old")));

    std::string expect_start;
    if (std::string_view(c.start).starts_with("tslautoup")) expect_start = ts + std::string(c.start).substr(9);
    if (std::string_view(c.start).starts_with("autopatch")) expect_start = ap + std::string(c.start).substr(9);
    EXPECT_EQ(started(), expect_start.empty() ? std::vector<std::string>{} : std::vector<std::string>{expect_start});

    const bool entry_points = c.after.count("tslautoup.exe") > 0;
    EXPECT_EQ(run_value(), entry_points ? ts + " updcenter" : "");
    const std::string desk = plat::shell_special_folder("Desktop") + "\\Norvik Corvane Update.lnk";
    const std::string menu = plat::shell_special_folder("Programs") +
                             "\\Norvik Corvane Update\\Norvik Corvane Update.lnk";
    for (const auto& link : {desk, menu}) {
      const auto back = plat::load_shell_link(link);
      EXPECT_EQ(back.has_value(), entry_points) << link;
      if (back) {
        EXPECT_EQ(*back, expected_link());
      }
    }
  }
}

TEST(Linkmaker, BlockedSwapKeepsTheOldUpdater) {
  TempMachine m;
  ncutest::ProcessReaper reaper;
  forms::VirtualSession session;
  ncutest::install_program(m, kOldBin, at("tslautoup.exe"));
  ncutest::install_program(m, kNewBin, at("tslautoup.new"));
  // The old copy cannot be replaced: it stays, and the new one waits beside it. (A copy of
  // its own: marking the installed link would mark the build's program.)
  fs::remove(m.host(at("tslautoup.exe")));
  fs::copy_file(ncutest::bin_path(kOldBin), m.host(at("tslautoup.exe")));
  ASSERT_TRUE(plat::set_attributes(at("tslautoup.exe"), plat::kAttrReadOnly));
  run_linkmaker("updcenter");
  EXPECT_EQ(bin_of(m, at("tslautoup.exe")), "old");
  EXPECT_EQ(bin_of(m, at("tslautoup.new")), "new");
  EXPECT_EQ(started(), std::vector<std::string>{"\"" + at("tslautoup.exe") + "\" updcenter"});
  EXPECT_EQ(run_value(), "\"" + at("tslautoup.exe") + "\" updcenter");
  EXPECT_TRUE(plat::load_shell_link(plat::shell_special_folder("Desktop") + "\\Norvik Corvane Update.lnk"));
}

TEST(Linkmaker, FailingShortcutsStartTheUpdaterOnce) {
  TempMachine m;
  ncutest::ProcessReaper reaper;
  forms::VirtualSession session;
  m.set_fact("user", "name", "");  // no profile: no shell folders
  ncutest::install_program(m, kOldBin, at("tslautoup.exe"));
  ncutest::install_program(m, kOldBin, at("autopatch.exe"));
  run_linkmaker("tessaly");
  EXPECT_EQ(started(), std::vector<std::string>{"\"" + at("tslautoup.exe") + "\" tessaly"});
  EXPECT_EQ(run_value(), "\"" + at("tslautoup.exe") + "\" updcenter");
  EXPECT_EQ(bin_of(m, at("autopatch.exe")), "");
  EXPECT_EQ(ncutest::events_of("linkmaker", "action", "failed").size(), 1u);
}

TEST(Linkmaker, WaitsForTheRunningUpdaterBeforeTheSwap) {
  TempMachine m;
  ncutest::ProcessReaper reaper;
  forms::VirtualSession session;
  ncutest::install_program(m, kNewBin, at("tslautoup.exe"));
  ncutest::install_program(m, kNewBin, at("tslautoup.new"));
  // The updater that started us still runs: its file is swapped only after the
  // wait.
  plat::Process old = plat::start_process("\"" + at("tslautoup.exe") + "\" updcenter", plat::kShowHide);
  ASSERT_TRUE(old.valid());
  ASSERT_TRUE(ncutest::wait_until([] { return !plat::process_snapshot().empty(); }));
  setuptools::frmMain form(kFolder, "updcenter");
  form.Load();
  const int64_t begin = session.now();
  forms::advance(setuptools::kStartDelayMs + setuptools::kUpdaterEndWaitMs + 1000);
  EXPECT_FALSE(form.Loaded());
  // The updater never ended: the wait ran to its bound; its file, still in use, cannot be
  // replaced in one step, so it stays and the new copy waits for the next run.
  EXPECT_GE(session.now() - begin, setuptools::kStartDelayMs + setuptools::kUpdaterEndWaitMs);
  EXPECT_TRUE(plat::file_exists(at("tslautoup.new")));
  EXPECT_TRUE(plat::file_exists(at("tslautoup.exe")));
  EXPECT_FALSE(plat::file_exists(at("tslautoup.exe.old")));
}

// A swap cut off between renaming the old copy aside and the new one in (as an earlier
// linkmaker did it) left no updater under its name: the copy aside comes back first.
TEST(Linkmaker, PutsBackAnUpdaterLeftAside) {
  struct Case {
    const char* name;
    bool fresh;         // the new copy is there too
    const char* after;  // tslautoup.exe afterwards
  };
  const Case cases[] = {
      {"old copy aside, new copy waiting", true, "new"},
      {"old copy aside alone", false, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempMachine m;
    ncutest::ProcessReaper reaper;
    forms::VirtualSession session;
    ncutest::install_program(m, kOldBin, at("tslautoup.exe.old"));
    if (c.fresh) ncutest::install_program(m, kNewBin, at("tslautoup.new"));
    run_linkmaker("updcenter");
    EXPECT_EQ(bin_of(m, at("tslautoup.exe")), c.after);
    EXPECT_FALSE(plat::file_exists(at("tslautoup.exe.old")));
    EXPECT_FALSE(plat::file_exists(at("tslautoup.new")));
    EXPECT_EQ(started(), std::vector<std::string>{"\"" + at("tslautoup.exe") + "\" updcenter"});
    EXPECT_EQ(run_value(), "\"" + at("tslautoup.exe") + "\" updcenter");
  }
}

}  // namespace

namespace {

TEST(LinkmakerProgram, SwapsAfterTheOldUpdaterEnded) {
  TempMachine m;
  ncutest::ProcessReaper reaper;
  ncutest::install_program(m, "linkmaker", at("linkmaker.exe"));
  ncutest::install_program(m, "traywatch", at("tslautoup.exe"));  // the old updater: runs until ended
  ncutest::install_program(m, kNewBin, at("tslautoup.new"));
  ncutest::install_program(m, kNewBin, "C:\\Program.exe");  // planted where an unquoted path would look
  plat::Process old_updater = plat::start_process("\"" + at("tslautoup.exe") + "\" updcenter", plat::kShowHide);
  ASSERT_TRUE(old_updater.valid());
  plat::Process maker = plat::start_process("\"" + at("linkmaker.exe") + "\" updcenter", plat::kShowHide);
  ASSERT_TRUE(maker.valid());
  // Past its two seconds linkmaker still waits: the old updater runs.
  EXPECT_FALSE(maker.wait(3000));
  EXPECT_TRUE(plat::file_exists(at("tslautoup.new")));
  ASSERT_TRUE(old_updater.terminate(0));
  ASSERT_TRUE(maker.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(bin_of(m, at("tslautoup.exe")), "new");
  EXPECT_FALSE(plat::file_exists(at("tslautoup.new")));
  EXPECT_EQ(run_value(), "\"" + at("tslautoup.exe") + "\" updcenter");
  // The new updater runs with the caller argument.
  EXPECT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("traystub", "args", "updcenter").empty(); }));
  for (const auto& e : ncutest::events_of("process_start"))
    EXPECT_NE(plat::event_field(e, "program"), "C:\\Program.exe");
  EXPECT_TRUE(plat::load_shell_link(plat::shell_special_folder("Programs") +
                                    "\\Norvik Corvane Update\\Norvik Corvane Update.lnk"));
}

}  // namespace
