/*
 * Runs the driver installation form against a machine that has one display adapter without a
 * driver. WaitMachine prepares the device list, the message texts and three driver folders; a test
 * then either calls setup_xp directly or shows the form and lets its timer start the work. The
 * outcome is read from the dialogs shown and from the event log, where the install library and the
 * restart leave their traces. Answers to dialogs must be queued before the call that opens them.
 */
#include "common/frmwait.h"

#include <gtest/gtest.h>

#include "forms/forms.h"
#include "forms/testing.h"
#include "hw_fixture.h"
#include "platform/events.h"
#include "temp_machine.h"

namespace {

using ncutest::TempMachine;

// MSG 9 is the form's caption while installing, MSG 8 with MSGTITLE 0 is the restart question, and
// MSG 0 under TITLE reports a failure.
constexpr const char* kTexts = R"(<?xml version="1.0" encoding="utf-8"?>
<root><MSG NO="9">Installing the driver...</MSG><MSG NO="8">Restart now?</MSG>
<MSG NO="0">The driver could not be installed.</MSG><MSGTITLE NO="0">Restart</MSGTITLE>
<TITLE>Norvik Corvane Update</TITLE></root>)";

// Problem 28 marks a device that has no driver installed.
constexpr const char* kDevices =
    "[PCI\\VEN_8086&DEV_2562\\1]\nhardware_ids=PCI\\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01\nclass=Display\n"
    "problem=28\n";

// The install section [I] comes last, so the added Reboot line falls into it and makes the library
// report that a restart is needed.
std::string Inf(bool reboot) {
  return std::string(
             "[Version]\nProvider=Intel\nDriverVer=07/01/2004,6.14.10.4332\n[Manufacturer]\nIntel=M\n[M]\n"
             "Video=I, PCI\\VEN_8086&DEV_2562\n[I]\nCopyFiles=x\n") +
         (reboot ? "Reboot\n" : "");
}

// Counts logged events of one kind. An empty op counts them whatever their operation, which suits
// checks that nothing at all was done.
int Count(std::string_view kind, std::string_view op = "") {
  int n = 0;
  for (const auto& e : plat::read_events())
    if (plat::event_field(e, "kind") == kind && (op.empty() || plat::event_field(e, "op") == op)) ++n;
  return n;
}

// Members are built in the order they are declared: the machine must exist before lib copies the
// library into its program folder, and it is destroyed after lib.
struct WaitMachine {
  explicit WaitMachine(std::string_view facts = ncutest::kEnglishDesktop) : m(facts), lib(m) {
    commontest::Write_Devices(m, kDevices);
    m.write(std::string(commontest::kProgramFolder) + "\\brow_string.xml", kTexts);
    m.write("C:\\drv\\video\\v.inf", Inf(true));
    m.write("C:\\drv\\plain\\v.inf", Inf(false));
    // This INF names a different device, so installing from its folder fails.
    m.write("C:\\drv\\other\\o.inf", "[Manufacturer]\nX=M\n[M]\nX=I, PCI\\VEN_1234\n");
  }
  TempMachine m;
  commontest::HwInstalled lib;
  forms::VirtualSession s;
};

TEST(frmwaitTest, GetXmlFileUpperCasesTheTerm) {
  WaitMachine t;
  common::frmwait f;
  EXPECT_EQ(f.get_xmlfile("msg", "8"), "Restart now?");
  EXPECT_EQ(f.get_xmlfile("MSGTITLE", "0"), "Restart");
  // With an empty number the element is found by name alone; TITLE has no NO attribute.
  EXPECT_EQ(f.get_xmlfile("title", ""), "Norvik Corvane Update");
  EXPECT_EQ(f.get_xmlfile("MSG", "7"), "");
  EXPECT_EQ(f.get_xmlfile("MSG", "8' or '1'='1"), "");  // the number is a value, not query text
  // The term is taken as one element name, so a query expression in it matches nothing.
  EXPECT_EQ(f.get_xmlfile("MSG | //TITLE", ""), "");
  // The file is replaced after successful reads. The empty answer shows that it is read again on
  // each call and that broken XML gives empty text.
  t.m.write(std::string(commontest::kProgramFolder) + "\\brow_string.xml", "<root><MSG NO='8'>broken");
  EXPECT_EQ(f.get_xmlfile("MSG", "8"), "");
}

TEST(frmwaitTest, SetupXpOutcomes) {
  const std::string xp = ncutest::kEnglishDesktop;
  const std::string xp64 = "[system]\nplatform_id=2\nmajor=5\nminor=2\nbits=64\nservice_pack=1\n";
  const std::string w2k = "[system]\nplatform_id=2\nmajor=5\nminor=0\nservice_pack=4\n";
  const std::string lh = "[system]\nplatform_id=2\nmajor=6\nminor=0\n";
  struct Case {
    const char* name;
    std::string facts;
    const char* hwid;
    const char* folder;
    int answer;       // answer to the box; 0: no box expected
    const char* box;  // the box's text
    bool restart;
  };
  const Case cases[] = {
      {"installed, OK on XP", xp, "PCI\\VEN_8086&DEV_2562&SUBSYS_00021179&REV_01", "C:\\drv\\video", forms::vbOK,
       "Restart now?", true},
      {"restart flag not set: still asked", xp, "PCI\\VEN_8086&DEV_2562", "C:\\drv\\plain", forms::vbOK, "Restart now?",
       true},
      {"Cancel", xp, "PCI\\VEN_8086&DEV_2562", "C:\\drv\\video", forms::vbCancel, "Restart now?", false},
      {"OK on 64-bit XP restarts too", xp64, "PCI\\VEN_8086&DEV_2562", "C:\\drv\\video", forms::vbOK, "Restart now?",
       true},
      {"OK on LH restarts too", lh, "PCI\\VEN_8086&DEV_2562", "C:\\drv\\video", forms::vbOK, "Restart now?", true},
      {"OK on 2000", w2k, "PCI\\VEN_8086&DEV_2562", "C:\\drv\\video", forms::vbOK, "Restart now?", true},
      {"failed install", xp, "PCI\\VEN_8086&DEV_2562", "C:\\drv\\other", forms::vbOK,
       "The driver could not be installed.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WaitMachine t(c.facts);
    common::frmwait f;
    // setup_xp waits on its box, so the answer has to be ready beforehand.
    forms::dialogs().answer(c.answer);
    f.setup_xp(c.hwid, c.folder);
    EXPECT_FALSE(f.Loaded());
    // There is a single box in each case: a failed install shows its message in place of the
    // restart question, not before it.
    ASSERT_EQ(forms::dialogs().shown().size(), 1u);
    const auto& box = forms::dialogs().shown()[0].request;
    EXPECT_EQ(box.prompt, c.box);
    if (std::string(c.box) == "Restart now?") {
      EXPECT_EQ(box.title, "Restart");
      EXPECT_EQ(box.button_set(), forms::vbOKCancel);
      EXPECT_EQ(box.icon(), forms::vbQuestion);
    } else {
      EXPECT_EQ(box.title, "Norvik Corvane Update");
      EXPECT_EQ(box.button_set(), forms::vbOKOnly);
    }
    // OK alone does not restart. The failed install is also answered with OK and must leave no
    // restart event.
    EXPECT_EQ(Count("restart"), c.restart ? 1 : 0);
    EXPECT_EQ(Count("hwinstall", "UpdateDrv4PNPDevices"), 1);
  }
}

TEST(frmwaitTest, NotFoundInstallsAndShowsNothing) {
  for (const char* id : {"not found", "NOT FOUND", "Not Found"}) {
    WaitMachine t;
    common::frmwait f;
    // The form is loaded first, so the check below shows that setup_xp unloads it even when there
    // is nothing to install.
    f.Load();
    f.setup_xp(id, "C:\\drv\\video");
    EXPECT_FALSE(f.Loaded());
    EXPECT_TRUE(forms::dialogs().shown().empty());
    EXPECT_EQ(Count("hwinstall"), 0);
  }
}

TEST(frmwaitTest, ShownFormInstallsAfterItsTimer) {
  WaitMachine t;
  common::frmwait f;
  // The device and folder are filled in before Show because the timer reads them from the form
  // when it fires.
  f.hw_id.Text = "PCI\\VEN_8086&DEV_2562";
  f.s_path.Text = "C:\\drv\\video";
  forms::dialogs().answer(forms::vbCancel);
  f.Show();
  EXPECT_EQ(f.msg.Caption, "Installing the driver...");
  EXPECT_FALSE(f.hw_id.Visible);
  EXPECT_EQ(Count("hwinstall"), 0);
  // 99 ms pass without an install and one more starts it, which fixes the delay at 100 ms.
  forms::advance(99);
  EXPECT_EQ(Count("hwinstall"), 0);
  forms::advance(1);
  EXPECT_EQ(Count("hwinstall", "UpdateDrv4PNPDevices"), 1);
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(forms::dialogs().shown().size(), 1u);
  // Another second passes to show that the timer does not fire a second time.
  forms::advance(1000);
  EXPECT_EQ(Count("hwinstall"), 1);
}

}  // namespace
