// Writes that are cut short: the event log on a full disk or after a crash, and the
// temporary files of a save that was killed before its rename.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/events.h"
#include "platform/file.h"
#include "platform/hostfile.h"
#include "platform/machine.h"
#include "platform/xml.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;

fs::path log_path() { return plat::machine_root() / "run" / "events.jsonl"; }

std::vector<std::string> kinds() {
  std::vector<std::string> out;
  for (const auto& e : plat::read_events()) out.push_back(plat::event_field(e, "kind"));
  return out;
}

TEST(EventLog, ALineThatDoesNotFitIsTakenBackWhole) {
  ncutest::TempMachine m;
  plat::log_event("first", {{"a", "1"}});
  const auto before = *plat::host_read(log_path());
  // A file-size limit a few bytes beyond the log stands for a disk that fills up.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = old;
  tight.rlim_cur = before.size() + 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  plat::log_event("second", {{"text", std::string(200, 'x')}});
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(*plat::host_read(log_path()), before);
  plat::log_event("third");
  EXPECT_EQ(kinds(), (std::vector<std::string>{"first", "third"}));
}

TEST(EventLog, TheReaderSkipsDamagedLines) {
  ncutest::TempMachine m;
  plat::log_event("first", {{"text", "tab\there, quote \" and \x01"}});
  const std::string damaged[] = {
      "{\"kind\":\"cut\",\"text\":\"ab\\u",  // cut inside an escape
      "{\"kind\":\"cut\",\"text\":\"ab\\u00zz\"}",  "{\"kind\":\"cut\",\"te", "garbage",
      "{\"kind\":\"cut\",\"text\":\"x\"} trailing",
  };
  for (const auto& line : damaged) {
    auto bytes = *plat::host_read(log_path());
    ASSERT_TRUE(plat::host_replace(log_path(), bytes + line + "\n"));
  }
  plat::log_event("last");
  const auto events = plat::read_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(plat::event_field(events[0], "text"), "tab\there, quote \" and \x01");
  EXPECT_EQ(plat::event_field(events[1], "kind"), "last");
}

// A process that has ended stands for one killed in the middle of a save.
pid_t ended_process() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

void plant(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "<root><half";
}

TEST(Saves, TheFirstSaveInAFolderRemovesWhatKilledSavesLeft) {
  ncutest::TempMachine m;
  const pid_t dead = ended_process();
  const std::string d = std::to_string(dead);
  const fs::path folder = m.host("C:\\");
  const fs::path left = folder / (".list.xml." + d + ".3.tmp");
  const fs::path other = folder / (".other.xml." + d + ".0.tmp");  // another file's, in the same folder
  const fs::path dotted = folder / (".a.b.xml." + d + ".12.tmp");
  // This process may be in the middle of a save of its own; the others are not temporary
  // files of a save.
  const fs::path running = folder / (".list.xml." + std::to_string(::getpid()) + ".999.tmp");
  const std::vector<fs::path> kept = {running, folder / ("list.xml." + d + ".3.tmp"),
                                      folder / (".list.xml." + d + ".tmp"), folder / (".list.xml.x" + d + ".3.tmp"),
                                      folder / ("." + d + ".3.tmp")};
  for (const auto& p : {left, other, dotted}) plant(p);
  for (const auto& p : kept) plant(p);
  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load_xml("<root><item/></root>"));
  ASSERT_TRUE(doc.save("C:\\list.xml"));
  for (const auto& p : {left, other, dotted}) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;

  // A folder is looked at once per process: later saves there do not read it again.
  const fs::path later = folder / (".list.xml." + d + ".4.tmp");
  plant(later);
  ASSERT_TRUE(doc.save("C:\\list.xml"));
  EXPECT_TRUE(fs::exists(later));
  // Another folder gets its own first look.
  const fs::path sub = m.host("C:\\data\\") / (".list.xml." + d + ".0.tmp");
  plant(sub);
  ASSERT_TRUE(doc.save("C:\\data\\list.xml"));
  EXPECT_FALSE(fs::exists(sub));
  for (const auto& p : kept) fs::remove(p);
}

}  // namespace
