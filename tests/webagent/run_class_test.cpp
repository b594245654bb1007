// The Run class's installing members as a page calls them through the object: one install at
// a time, whichever members start them; Install_Exe's result and Run1's start of a program,
// with their in/out arguments, on the virtual clock with real processes.

#include <gtest/gtest.h>

#include "class_fixture.h"
#include "forms/loop.h"
#include "installers.h"
#include "platform/events.h"
#include "platform/registry.h"
#include "common/get_userinfo.h"
#include "webagent/agent_env.h"

namespace {

using agenttest::Class_Rig;
using agenttest::Rig;
using ncutest::Installer;
using objhost::Args;
using objhost::Value;

constexpr const char* kTexts = R"(<?xml version="1.0" encoding="utf-8"?>
<root><TITLE>Norvik Corvane Update</TITLE><ERROR NO="2">No such file.</ERROR><ERROR NO="10">Nothing chosen.</ERROR>
<ERROR NO="11">Batch setup runs.</ERROR><ERROR NO="12">Setup not found.</ERROR><ERROR NO="13">Insert the CD.</ERROR>
<ERROR NO="26">Not downloaded.</ERROR><ERROR NO="27">The network is not used.</ERROR>
<ERROR NO="28">The site does not answer.</ERROR></root>)";

// A Windows update whose downloaded file is its own setup: it writes its hotfix key.
constexpr const char* kHotfixKey = "SOFTWARE\\Microsoft\\Updates\\Windows XP\\SP3\\KB900001";
constexpr const char* kWinUpdates =
    "<?xml version=\"1.0\"?><XPSUPP_LIST><SUPP><NAME>Security update</NAME><DETECTS><DETECT>KB900001</DETECT>"
    "</DETECTS><OS ID=\"W1\" FILENAME=\"kb900001.exe\"><SETUP_TYPE>1</SETUP_TYPE><SETUP FIND=\"\">0</SETUP>"
    "</OS></SUPP></XPSUPP_LIST>";

struct Run_Rig : Class_Rig {
  std::unique_ptr<objhost::Object> run;
  Run_Rig() {
    write("brow_string.xml", kTexts);
    run = for_page("webagent.Run");
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : forms::dialogs().shown()) out.push_back(b.request.prompt);
    return out;
  }
  static size_t Batch_Starts() {
    size_t n = 0;
    for (const auto& e : ncutest::events_of("process_start"))
      if (plat::event_field(e, "command").find("batchsetup.exe") != std::string::npos) ++n;
    return n;
  }
};

// The installing members with arguments that reach their work.
Args Install_Args(const std::string& member) {
  if (member == "Setup_All") return {Value::i2(3), Value::bstr("KB900001,")};
  if (member == "Install_Exe") return {Value::i2(3), Value::bstr("KB900001"), Value::i2(1)};
  if (member == "Run" || member == "RunFromNetwork")
    return {Value::bstr("W1"), Value::bstr("3"), Value::bstr(""), Value::bstr("KB900001")};
  return {Value::bstr("1"),       Value::bstr("update\\"), Value::bstr("setup.exe"),
          Value::bstr("Install"), Value::bstr(""),         Value::bstr("0"),
          Value::bstr("10"),      Value::bstr("KB900001"), Value::i2(3)};
}

// A second install that a page starts while a member installs (it arrives with the first
// message the first one lets run) is refused: Setup_All and Install_Exe say that an install
// runs, the one-item members do nothing. The first goes on alone, and once it has returned
// the next install is taken.
TEST(RunClass, OneInstallAtATime) {
  struct Case {
    const char* first;
    const char* second;
  } cases[] = {
      {"Setup_All", "Setup_All"},   {"Setup_All", "Install_Exe"},
      {"Setup_All", "Run"},         {"Setup_All", "RunFromNetwork"},
      {"Setup_All", "Run_fromCD"},  {"Setup_All", "Run_fromWin"},
      {"Run", "Setup_All"},         {"RunFromNetwork", "Setup_All"},
      {"Run_fromCD", "Setup_All"},  {"Run_fromWin", "Setup_All"},
      {"Install_Exe", "Setup_All"},
  };
  for (const auto& c : cases) {
    const std::string first = c.first, second = c.second;
    SCOPED_TRACE(first + ", then " + second);
    Run_Rig rig;
    ASSERT_NE(rig.run, nullptr);
    rig.machine.write(Rig::path("batchsetup.exe"), Installer().linger(200).bytes());
    rig.write("w_update.xml", kWinUpdates);
    rig.write("update\\W1\\kb900001.exe",
              Installer()
                  .reg(std::string("HKEY_LOCAL_MACHINE\\") + kHotfixKey, "Description", "Security Update")
                  .bytes());
    for (int i = 0; i < 4; ++i) forms::dialogs().answer(forms::vbOK);

    bool second_came = false;
    objhost::HRESULT second_hr = objhost::E_FAIL;
    Value second_result;
    forms::Post([&] {
      second_came = true;
      Args a = Install_Args(second);
      second_hr = Class_Rig::call(*rig.run, second, a, &second_result);
    });
    Args a = Install_Args(first);
    ASSERT_EQ(Class_Rig::call(*rig.run, first, a), objhost::S_OK);
    EXPECT_TRUE(second_came);
    EXPECT_EQ(second_hr, objhost::S_OK);

    // The batch setup program ran for the first member only.
    EXPECT_EQ(Run_Rig::Batch_Starts(), first == "Setup_All" ? 1u : 0u);
    const auto boxes = Run_Rig::Boxes();
    const bool told = std::find(boxes.begin(), boxes.end(), "Batch setup runs.") != boxes.end();
    EXPECT_EQ(told, second == "Setup_All" || second == "Install_Exe");
    if (first == "Setup_All") {
      // Nothing of the second: no page job of a one-item member, no install of Install_Exe.
      EXPECT_EQ(common::Center_Ini_Read("userinfo", "tessaly_job"), "");
      EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE", kHotfixKey, "Description"), "");
      if (second == "Install_Exe" || second == "RunFromNetwork") {
        EXPECT_EQ(second_result, Value::i2(0));
      }
    }

    forms::dialogs().reset();
    Args again = Install_Args("Setup_All");
    ASSERT_EQ(Class_Rig::call(*rig.run, "Setup_All", again), objhost::S_OK);
    EXPECT_EQ(Run_Rig::Batch_Starts(), first == "Setup_All" ? 2u : 1u);
    EXPECT_TRUE(Run_Rig::Boxes().empty());
  }
}

// Install_Exe installs the list entry of a detect text and answers 1 only when it was
// installed; a blank detect text, a type without a list, a text the list does not hold and a
// running batch setup answer 0, the last with its message.
TEST(RunClass, InstallExeAnswersWhetherTheEntryWasInstalled) {
  struct Case {
    const char* name;
    int16_t type;
    const char* detect;
    bool batch_running;
    int16_t result;
    bool installed;
    std::vector<std::string> boxes;
  } cases[] = {
      {"an entry of the Windows-update list", 3, "kb900001", false, 1, true, {}},
      {"a blank detect text", 3, "  ", false, 0, false, {}},
      {"a type without a list", 4, "KB900001", false, 0, false, {}},
      {"a text the list does not hold", 3, "KB999999", false, 0, false, {}},
      {"beside a batch run", 3, "KB900001", true, 0, false, {"Batch setup runs."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run_Rig rig;
    ASSERT_NE(rig.run, nullptr);
    rig.write("w_update.xml", kWinUpdates);
    rig.write("update\\W1\\kb900001.exe",
              Installer()
                  .reg(std::string("HKEY_LOCAL_MACHINE\\") + kHotfixKey, "Description", "Security Update")
                  .bytes());
    plat::Process batch;
    if (c.batch_running) {
      rig.machine.write("C:\\tools\\batchsetup.exe", ncutest::idle_program());
      batch = plat::start_process("\"C:\\tools\\batchsetup.exe\"", plat::kShowHide);
      ASSERT_TRUE(batch.valid());
      forms::dialogs().answer(forms::vbOK);
    }
    Args a = {Value::i2(c.type), Value::bstr(c.detect), Value::i2(1)};
    Value r;
    ASSERT_EQ(Class_Rig::call(*rig.run, "Install_Exe", a, &r), objhost::S_OK);
    EXPECT_EQ(r, Value::i2(c.result));
    EXPECT_EQ(webagent::Reg_String_Read("HKEY_LOCAL_MACHINE", kHotfixKey, "Description"),
              c.installed ? "Security Update" : "");
    EXPECT_EQ(Run_Rig::Boxes(), c.boxes);
    if (batch.valid()) batch.terminate(0);
  }
}

// Run1 starts the program hidden from its own folder and leaves the page's text as it was;
// a program that is not there gives ERROR 2 and starts nothing.
TEST(RunClass, Run1StartsTheProgramHiddenInItsFolder) {
  Run_Rig rig;
  ASSERT_NE(rig.run, nullptr);
  rig.machine.write("C:\\tools\\tool.exe", Installer().bytes());
  forms::dialogs().answer(forms::vbOK);
  const size_t started = ncutest::events_of("process_start").size();
  Args missing = {Value::bstr("C:\\tools\\none.exe")};
  ASSERT_EQ(Class_Rig::call(*rig.run, "Run1", missing), objhost::S_OK);
  EXPECT_EQ(missing, (Args{Value::bstr("C:\\tools\\none.exe")}));
  EXPECT_EQ(Run_Rig::Boxes(), (std::vector<std::string>{"No such file."}));
  EXPECT_EQ(ncutest::events_of("process_start").size(), started);

  Args tool = {Value::bstr("C:\\tools\\tool.exe")};
  ASSERT_EQ(Class_Rig::call(*rig.run, "Run1", tool), objhost::S_OK);
  EXPECT_EQ(tool, (Args{Value::bstr("C:\\tools\\tool.exe")}));
  ASSERT_TRUE(ncutest::wait_until([] { return !ncutest::events_of("installer", "action", "start").empty(); }));
  EXPECT_EQ(plat::event_field(ncutest::events_of("installer", "action", "start")[0], "cwd"), "C:\\tools");
  const auto starts = ncutest::events_of("process_start");
  ASSERT_EQ(starts.size(), started + 1);
  EXPECT_EQ(plat::event_field(starts.back(), "show"), "hidden");
  EXPECT_EQ(Run_Rig::Boxes().size(), 1u);
}

}  // namespace
