// Discs in the CD drive: eject and insert move the disc in and out of the drive and tell
// every window of the machine with the volume's device-change message.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/discs.h"
#include "platform/file.h"
#include "platform/sysinfo.h"
#include "platform/window.h"
#include "programs.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;
using ncutest::TempMachine;

// One device-change message as the window saw it. The volume keeps its default values when the
// message data holds no readable header, so the field checks in the tests would notice that.
struct Heard {
  uint64_t wparam = 0;
  bool has_header = false;
  plat::DeviceVolume volume;
};

// A machine with a CD drive D: holding a disc, and a window of this process that keeps the
// device-change messages it gets.
struct Disc_Machine {
  // Declared first, so it is built before the window and destroyed after it. The list of messages
  // likewise outlives the window, because the destructor body runs before the members go.
  TempMachine m;
  std::vector<Heard> heard;
  plat::Hwnd window = 0;
  Disc_Machine() {
    m.set_fact("drives", "D", "cdrom");
    m.set_fact("drives", "E", "removable");
    m.write("D:\\NORVIKMASTER.001", "disc");
    // The handler keeps a pointer to this object, so a Disc_Machine must stay where it was built
    // and not be copied. It records device-change messages in order of arrival, ignores other
    // messages and answers 0 to them all.
    window = plat::create_window("Listener", "Listener", false, 0, [this](const plat::WindowMessage& msg) {
      if (msg.msg == plat::WM_DEVICECHANGE) {
        Heard h{msg.wparam, msg.lparam != 0, {}};
        if (auto v = plat::parse_device_header(msg.data)) h.volume = *v;
        heard.push_back(h);
      }
      return int64_t{0};
    });
  }
  ~Disc_Machine() { plat::destroy_window(window); }
};

TEST(Discs, EjectAndInsertMoveTheDiscAndTellEveryWindow) {
  Disc_Machine t;
  EXPECT_EQ(plat::first_cd_drive(), 'D');
  ASSERT_TRUE(plat::eject_disc('d'));
  EXPECT_FALSE(plat::file_exists("D:\\NORVIKMASTER.001"));
  EXPECT_FALSE(plat::get_volume_information("D:\\")) << "an empty drive has no volume";
  EXPECT_EQ(plat::get_drive_type("D:\\"), plat::DRIVE_CDROM) << "the drive stays";
  ASSERT_TRUE(plat::insert_disc('D'));
  EXPECT_TRUE(plat::file_exists("D:\\NORVIKMASTER.001")) << "the same disc went back";

  // The test runs no message loop, so both messages must have been delivered by the time eject and
  // insert return.
  ASSERT_EQ(t.heard.size(), 2u);
  EXPECT_EQ(t.heard[0].wparam, plat::DBT_DEVICEREMOVECOMPLETE);
  EXPECT_EQ(t.heard[1].wparam, plat::DBT_DEVICEARRIVAL);
  for (const Heard& h : t.heard) {
    EXPECT_TRUE(h.has_header);
    EXPECT_EQ(h.volume.size, plat::kDeviceVolumeBytes);
    EXPECT_EQ(h.volume.device_type, plat::DBT_DEVTYP_VOLUME);
    EXPECT_EQ(h.volume.unit_mask, 1u << 3) << "bit 3 is drive D";
    EXPECT_EQ(h.volume.flags, plat::DBTF_MEDIA);
  }
}

TEST(Discs, WhatCannotBeDoneChangesNothingAndSendsNothing) {
  Disc_Machine t;
  EXPECT_FALSE(plat::insert_disc('D')) << "the drive holds a disc";
  EXPECT_FALSE(plat::eject_disc('C')) << "no CD drive";
  EXPECT_FALSE(plat::eject_disc('E')) << "a removable drive is no CD drive";
  ASSERT_TRUE(plat::eject_disc('D'));
  EXPECT_FALSE(plat::eject_disc('D')) << "nothing left to eject";
  // A failed insert must leave the drive empty and the ejected disc remembered, since the plain
  // insert at the end still succeeds. One message is expected before that, from the single eject
  // that worked.
  EXPECT_FALSE(plat::insert_disc('D', t.m.root() / "no-such-folder"));
  EXPECT_EQ(t.heard.size(), 1u);
  EXPECT_TRUE(plat::insert_disc('D'));
}

TEST(Discs, AFolderInsertedBecomesANewDisc) {
  Disc_Machine t;
  ASSERT_TRUE(plat::eject_disc('D'));
  const fs::path content = t.m.root() / "other-disc";
  fs::create_directories(content / "setup");
  // The temporary stream closes with this statement, so the file is complete before the insert
  // copies the folder.
  std::ofstream(content / "setup" / "cdver.ini") << "[CD]\nMODEL=X\n";
  ASSERT_TRUE(plat::insert_disc('D', content));
  EXPECT_TRUE(plat::file_exists("D:\\setup\\cdver.ini"));
  EXPECT_FALSE(plat::file_exists("D:\\NORVIKMASTER.001"));
  EXPECT_TRUE(fs::exists(content / "setup" / "cdver.ini")) << "the folder is copied, not taken";
}

TEST(Discs, TheHeaderOfAShortMessageIsReadAsFarAsItGoes) {
  // The fixed header is three 4-byte fields, 12 bytes, so 11 are too few to read. The unit mask
  // brings the message to 16 bytes and the flags to 18. Cut to 12, it still gives the device type,
  // and the unit mask stays 0.
  EXPECT_FALSE(plat::parse_device_header(std::string(11, '\0')));
  plat::DeviceVolume v{18, 2, 0, 0x10, 1};
  const std::string bytes = plat::device_volume_bytes(v);
  ASSERT_EQ(bytes.size(), plat::kDeviceVolumeBytes);
  auto head = plat::parse_device_header(bytes.substr(0, 12));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->device_type, 2u);
  EXPECT_EQ(head->unit_mask, 0u);
  auto whole = plat::parse_device_header(bytes);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->unit_mask, 0x10u);
  EXPECT_EQ(whole->flags, 1);
}

// The machine tool's "cd" reaches a program's window in another process.
TEST(Discs, TheMachineToolsCdReachesRunningPrograms) {
  TempMachine m;
  ncutest::ProcessReaper reaper;
  m.set_fact("drives", "D", "cdrom");
  m.write("D:\\NORVIKMASTER.001", "disc");
  ncutest::install_program(m, "winprobe", "C:\\bin\\probe.exe");
  plat::Process p = plat::start_process("C:\\bin\\probe.exe -class Probe -caption Probe", plat::kShowHide);
  // The window must exist before the eject, or the probe would miss the first message.
  ASSERT_TRUE(ncutest::wait_until([] { return plat::find_window(std::nullopt, "Probe") != 0; }));
  int rc = -1;
  const std::string tool = ncutest::bin_path("ncumachine").string();
  ncutest::run_command(tool + " cd eject", rc);
  EXPECT_EQ(rc, 0);
  ncutest::run_command(tool + " cd insert D:", rc);
  EXPECT_EQ(rc, 0);
  ncutest::run_command(tool + " cd insert D:", rc);
  EXPECT_EQ(rc, 1) << "a second insert finds the drive full";
  std::vector<std::string> got;
  for (const auto& e : ncutest::events_of("winprobe", "action", "devicechange"))
    if (plat::event_field(e, "pid") == std::to_string(p.pid())) got.push_back(plat::event_field(e, "wparam"));
  // The numbers are 0x8004, removal complete, and 0x8000, arrival; the refused second insert adds
  // none. The events are read without waiting, so the probe must have logged them before the tool
  // exits.
  EXPECT_EQ(got, (std::vector<std::string>{"32772", "32768"}));
}

}  // namespace
