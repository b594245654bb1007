// The presence tests of the software offer rules: an installed program by its uninstall
// command (in either registry view of a 64-bit machine), a device by its hardware IDs.

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "platform/registry.h"
#include "list_fixtures.h"
#include "webagent/pools.h"

using namespace agenttest;

namespace {

constexpr const char* kUninstall = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

}  // namespace

TEST(Presence, SetupInstalledCheck) {
  for (const char* bits : {"32", "64"}) {
    Rig rig;
    rig.machine.set_fact("system", "bits", bits);
    const bool wide = std::string(bits) == "64";
    // On a 64-bit machine our 32-bit agent sees SOFTWARE through Wow6432Node; a program of
    // the native view is found there too.
    const std::string view32 = wide ? "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\" : "HKEY_LOCAL_MACHINE\\SOFTWARE\\";
    const std::string native = "HKEY_LOCAL_MACHINE\\SOFTWARE\\";
    ASSERT_TRUE(plat::reg_import("[" + view32 +
                                 "Microsoft\\Windows\\CurrentVersion\\Uninstall\\App32]\n"
                                 "\"UninstallString\"=\"C:\\\\app\\\\uninst.exe\"\n"
                                 "[" +
                                 view32 +
                                 "Microsoft\\Windows\\CurrentVersion\\Uninstall\\Blank]\n"
                                 "\"uninstallstring\"=\"   \"\n"
                                 "[" +
                                 view32 +
                                 "Microsoft\\Windows\\CurrentVersion\\Uninstall\\Number]\n"
                                 "\"uninstallstring\"=dword:00000001\n"
                                 "[" +
                                 native +
                                 "Microsoft\\Windows\\CurrentVersion\\Uninstall\\App64]\n"
                                 "\"uninstallstring\"=\"C:\\\\app64\\\\uninst.exe\"\n"));
    struct Case {
      std::string test;
      const char* want;
    };
    const std::string key = std::string(kUninstall);
    const std::string lower = "hkey_local_machine\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    const Case cases[] = {
        {"setup," + key + "App32", "ok"},
        {"SeTuP," + lower + "App32,ignored", "ok"},
        {"setup," + key + "App64", "ok"},
        {"setup," + key + "Blank", "not found"},
        {"setup," + key + "Number", "not found"},
        {"setup," + key + "Missing", "not found"},
        {"setup,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App32", "not found"},
        {"setup", "not found"},
        {"reg," + key + "App32", "not found"},
        {"file," + key + "App32", "not found"},
        {"", "not found"},
    };
    for (const auto& c : cases) EXPECT_EQ(webagent::Setup_Installed_Check(c.test), c.want) << bits << " " << c.test;
  }
}

TEST(Presence, HwidPresentCheck) {
  Rig rig;
  struct Case {
    const char* ids;
    const char* want;
  };
  const Case cases[] = {
      {"VEN_10EC&DEV_8136", "ok"},
      {"ven_10ec&dev_8136", "ok"},
      {"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02&X", "not found"},  // only part of the ID is there
      {"VEN_9999,VEN_8086&DEV_27C5", "ok"},                              // any member, any DETECT
      {"VEN_9999, VEN_8086", "not found"},                               // a member keeps its blank
      {"VEN_9999,", "ok"},                                               // an empty member is in every text
      {"VEN_9999,,VEN_9998", "ok"},
      {"VEN_9999", "not found"},
      {"", "not found"},
      {"   ", "not found"},
  };
  rig.write("driver.xml", kDriverXml);
  for (const auto& c : cases) EXPECT_EQ(webagent::Hwid_Present_Check(rig.a, c.ids), c.want) << c.ids;
  // The device list is read from the data folder, and only when it is there.
  rig.a.data_dir = "C:\\elsewhere\\";
  EXPECT_EQ(webagent::Hwid_Present_Check(rig.a, "VEN_10EC"), "not found");
  rig.a.data_dir = Rig::path("");
  rig.write("driver.xml", "<DRIVER_LIST><broken>");
  EXPECT_EQ(webagent::Hwid_Present_Check(rig.a, "VEN_10EC,"), "not found");
}
