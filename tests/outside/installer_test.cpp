#include <gtest/gtest.h>

#include <string>

#include "installers.h"
#include "platform/events.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

using ncutest::events_of;
using ncutest::Installer;
using ncutest::ProcessReaper;
using ncutest::TempMachine;

// The same key that reg_text opens, written here with its root because the reg action takes the
// full name; the two have to change together.
constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool";

// Returns a marker text instead of failing, so a test can tell a key that was never created from a
// key that lacks the value.
std::string reg_text(const std::string& name) {
  plat::HKey k = 0;
  if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", plat::KEY_READ, k) != 0) return "<no key>";
  // The buffer starts zeroed, so a value shorter than it is terminated whatever the query writes.
  // size goes in as the room available.
  char buf[256] = {};
  uint32_t size = sizeof buf, type = 0;
  const long rc = plat::reg_query_value(k, name, &type, buf, &size);
  plat::reg_close_key(k);
  return rc == 0 ? std::string(buf) : "<no value>";
}

// Uses EXPECT and not ASSERT because the function returns a value, and gtest's ASSERT macros
// compile only in functions returning void.
uint32_t run_to_end(const std::string& command, const std::string& cwd = "") {
  plat::Process p = plat::start_process_in(command, plat::kShowNormalFocus, cwd);
  EXPECT_TRUE(p.valid()) << command;
  EXPECT_TRUE(p.wait(ncutest::kEventWaitMs)) << command;
  return p.exit_code();
}

TEST(InstallerStandIn, RunsItsTrailerInOrderAndLogsEachAction) {
  TempMachine m;
  ProcessReaper reaper;
  // Bytes a text record could not carry: line ends, tabs, NULs.
  const std::string payload = std::string("line\none\ttab\0nul\r\n", 18) + std::string(3000, 'z');
  // The child is an installer too, with one file action; the file it writes is the proof that it
  // was started.
  m.write("C:\\tools\\child.exe", Installer().file("C:\\out\\child.txt", "from the child").bytes());
  // The order of these calls is the order in which the actions must appear in the event log below.
  m.write("C:\\dl\\setup.exe", Installer()
                                   .reg(kKey, "Version", "1.2.3")
                                   .file("C:\\out\\abs.bin", payload)
                                   .file("sub\\rel.txt", "relative")
                                   .child("\"C:\\tools\\child.exe\"")
                                   .window("Attention")
                                   .linger(1500)
                                   .exit(7)
                                   .bytes());
  // The current folder differs from the folder of setup.exe, so the relative file name shows which
  // of the two it is resolved against: it must land in C:\work\sub and not in C:\dl\sub.
  plat::make_dirs("C:\\work");
  plat::Process p = plat::start_process_in("\"C:\\dl\\setup.exe\" /s", plat::kShowNormalFocus, "C:\\work");
  ASSERT_TRUE(p.valid());
  // The window stays while the installer lingers and goes with it.
  EXPECT_TRUE(ncutest::wait_until([] { return plat::find_window(std::nullopt, "Attention") != 0; }));
  ASSERT_TRUE(p.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(p.exit_code(), 7u);
  EXPECT_EQ(plat::find_window(std::nullopt, "Attention"), 0u);
  EXPECT_EQ(reg_text("Version"), "1.2.3");
  // Compared over its full 3018 bytes, past the NUL that is its thirteenth byte.
  EXPECT_EQ(plat::read_file("C:\\out\\abs.bin"), payload);
  EXPECT_EQ(plat::read_file("C:\\work\\sub\\rel.txt"), "relative");
  // Polled because the end of the installer does not prove that its child has ended as well.
  EXPECT_TRUE(ncutest::wait_until([] { return plat::file_exists("C:\\out\\child.txt"); }));

  std::vector<std::string> actions;
  for (const auto& e : events_of("installer", "exe", "setup.exe")) actions.push_back(plat::event_field(e, "action"));
  // Seven actions were built; "start" comes before them as a record of its own. Records of
  // child.exe are left out by the filter on the exe name.
  EXPECT_EQ(actions, (std::vector<std::string>{"start", "reg", "file", "file", "child", "window", "linger", "exit"}));
  const auto own = events_of("installer", "exe", "setup.exe");
  EXPECT_EQ(plat::event_field(own.front(), "args"), "/s");
  EXPECT_EQ(plat::event_field(own.back(), "code"), "7");
}

TEST(InstallerStandIn, APackageUnpacksASetupThatRunsItsOwnActions) {
  TempMachine m;
  ProcessReaper reaper;
  // This program has a trailer and becomes the content of a file action in the package, so the
  // package holds one trailer inside another. Running the package must follow the outer one alone.
  const std::string setup = Installer().reg(kKey, "Installed", "yes").exit(0).bytes();
  m.write("C:\\upd\\pkg.exe", Installer().file("setup.exe", setup).bytes());
  EXPECT_EQ(run_to_end("\"C:\\upd\\pkg.exe\"", "C:\\upd"), 0u);
  EXPECT_EQ(plat::read_file("C:\\upd\\setup.exe"), setup);
  // Unpacking by itself must not carry out the inner actions; the key appears after setup.exe has
  // been run separately.
  EXPECT_EQ(reg_text("Installed"), "<no key>");
  EXPECT_EQ(run_to_end("\"C:\\upd\\setup.exe\"", "C:\\upd"), 0u);
  EXPECT_EQ(reg_text("Installed"), "yes");
}

TEST(InstallerStandIn, AStandardUserCannotWriteTheMachineKeysButTheRestRuns) {
  TempMachine m(ncutest::kKoreanNotebook);
  ProcessReaper reaper;
  m.write("C:\\dl\\setup.exe", Installer().reg(kKey, "Version", "1").file("C:\\out\\a.txt", "a").exit(3).bytes());
  // The exit code is still the one from the exit action, so the denied registry write neither ends
  // the run nor changes its result.
  EXPECT_EQ(run_to_end("C:\\dl\\setup.exe"), 3u);
  const auto reg = events_of("installer", "action", "reg");
  ASSERT_EQ(reg.size(), 1u);
  // The log holds the Windows error code as decimal text, 5 for access denied.
  EXPECT_EQ(plat::event_field(reg[0], "result"), std::to_string(plat::ERROR_ACCESS_DENIED));
  EXPECT_EQ(plat::read_file("C:\\out\\a.txt"), "a");
}

TEST(InstallerStandIn, WithoutATrailerItIdlesUntilClosed) {
  TempMachine m;
  ProcessReaper reaper;
  m.write("C:\\Program Files\\Tessaly\\tessaly.exe", ncutest::idle_program());
  plat::Process p = plat::start_process("\"C:\\Program Files\\Tessaly\\tessaly.exe\"", plat::kShowNormalFocus);
  ASSERT_TRUE(p.valid());
  plat::Hwnd w = 0;
  // The window carries the file name of the program as its title. The lambda keeps the handle it
  // finds, since WM_CLOSE is posted to it below.
  ASSERT_TRUE(ncutest::wait_until([&] { return (w = plat::find_window(std::nullopt, "tessaly.exe")) != 0; }));
  // wait returns false when the time runs out, so this line shows that the program is still
  // running after 300 ms.
  EXPECT_FALSE(p.wait(300));
  EXPECT_EQ(p.exit_code(), plat::STILL_ACTIVE);
  EXPECT_TRUE(plat::post_message(w, plat::WM_CLOSE, 0, 0));
  ASSERT_TRUE(p.wait(ncutest::kEventWaitMs));
  EXPECT_EQ(p.exit_code(), 0u);
  EXPECT_EQ(events_of("installer", "action", "close").size(), 1u);
}

TEST(InstallerTrailer, ReadsWhatWasBuiltAndNothingFromABrokenTrailer) {
  // The explicit length 4 keeps the NUL inside the bytes; without it the string would end after
  // "x".
  const std::vector<installer::Action> actions = {{"reg", {kKey, "v", "dword", "5"}, ""},
                                                  {"file", {"a b\\c.txt"}, std::string("x\0y\n", 4)},
                                                  {"exit", {"2"}, ""}};
  const auto trailer = installer::trailer_build(actions);
  ASSERT_TRUE(trailer);
  const std::string file = "PROGRAM" + *trailer;
  const auto back = installer::trailer_read(file);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].fields, actions[0].fields);
  EXPECT_EQ(back[1].fields, actions[1].fields);
  EXPECT_EQ(back[1].bytes, actions[1].bytes);
  // Stripping gives back the bytes in front of the trailer unchanged.
  EXPECT_EQ(installer::trailer_strip(file), "PROGRAM");
  // A field with a tab or line end cannot be written.
  EXPECT_FALSE(installer::trailer_build({{"child", {"a\tb"}, ""}}));
  EXPECT_FALSE(installer::trailer_build({{"window", {"a\nb"}, ""}}));
  // Cut or foreign files carry no actions.
  EXPECT_TRUE(installer::trailer_read(file.substr(0, file.size() - 1)).empty());
  // Cutting 10 bytes from the front removes the 7 of "PROGRAM" and the first 3 of the trailer, so
  // its beginning is damaged while its end is whole.
  EXPECT_TRUE(installer::trailer_read(file.substr(10)).empty());
  EXPECT_TRUE(installer::trailer_read("short").empty());
  // A file without a trailer comes back as it is.
  EXPECT_EQ(installer::trailer_strip("plain bytes"), "plain bytes");
}

}  // namespace
