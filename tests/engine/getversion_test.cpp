#include "engine/getversion.h"

#include <gtest/gtest.h>

#include "engine_fixtures.h"
#include "platform/text.h"

using namespace engine;
using enginetest::Dev;
using enginetest::Rig;

namespace {

TEST(DeviceTable, LoadsDevicesInListOrderWithTheRevisionCut) {
  Rig rig;
  Device_List_Load(rig.e);
  EXPECT_TRUE(rig.e.Devices.empty());  // no device list
  EXPECT_EQ(Device_Version_Get(rig.e, "PCI\\VEN_10EC"), "0");

  std::string x = enginetest::Driver_Xml({
      {"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02", "5.10.0.1", "6-14-2006"},
      {"&REV_01", "1.0", ""},
      {"", "", ""},
      {"USB\\VID_0A5C&PID_2110", "", "1-1-2007"},
  });
  // A device element without DETECT adds nothing.
  x.insert(x.find("</DRIVER_LIST>"), "<SOUND><VER>9</VER><STATUS>0</STATUS></SOUND>");
  rig.write("driver.xml", x);
  Device_List_Load(rig.e);

  // The SMBIOS element of a real list has the device form too; ours has none.
  ASSERT_EQ(rig.e.Devices.size(), 4u);
  EXPECT_EQ(rig.e.Devices[0].Id, "PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043");
  EXPECT_EQ(rig.e.Devices[0].Version, "5.10.0.1");
  EXPECT_EQ(rig.e.Devices[0].Date, "6-14-2006");
  EXPECT_EQ(rig.e.Devices[1].Id, "0");
  EXPECT_EQ(rig.e.Devices[1].Date, "0");
  EXPECT_EQ(rig.e.Devices[2].Id, "0");
  EXPECT_EQ(rig.e.Devices[3].Version, "0");

  rig.write("driver.xml", "<DRIVER_LIST><MODEL>X</MODEL>");  // does not parse
  Device_List_Load(rig.e);
  EXPECT_TRUE(rig.e.Devices.empty());
}

TEST(DeviceTable, MatchRules) {
  struct Case {
    const char* id;
    const char* detect;
    bool match;
    const char* key;
  };
  const Case cases[] = {
      // rule 1: the whole id inside the detect string, without regard to case
      {"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043", "pci\\ven_10ec&dev_8136&subsys_30871043", true,
       "PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043"},
      {"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043", "X,PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02", true,
       "PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043"},
      // rule 2: vendor and device part, only without SUBSYS in the detect string
      {"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043", "PCI\\VEN_10EC&DEV_8136&REV_01", true, "PCI\\VEN_10EC&DEV_8136"},
      {"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043", "PCI\\VEN_10EC&DEV_8136&SUBSYS_11111111", false, ""},
      {"PCI\\VEN_8086&DEV_27C5&SUBSYS_30871043", "PCI\\VEN_8086", false, ""},
      // rule 3 is not tried for a PCI device and a PCI detect string
      {"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043", "PCI\\VEN_1111,VEN_10EC", false, ""},
      // rule 3: a comma part inside the id; empty parts add nothing
      {"USB\\VID_0A5C&PID_2110", "USB\\VID_0A5C&PID_2101,USB\\VID_0A5C", true, "USB\\VID_0A5C"},
      {"USB\\VID_0A5C&PID_2110", "USB\\VID_0A5C&PID_2101,", false, ""},
      {"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0888", "VEN_10EC", true, "VEN_10EC"},
      // no id, and the empty detect string, never match
      {"0", "0", false, ""},
      {"USB\\VID_0A5C&PID_2110", "", false, ""},
  };
  for (const auto& c : cases) {
    Device_Entry dev{c.id, "1.0", "d", plat::ascii_upper(c.id)};
    std::string key;
    EXPECT_EQ(Device_Detect_Match(dev, c.detect, &key), c.match) << c.id << " / " << c.detect;
    if (c.match) {
      EXPECT_EQ(key, c.key) << c.detect;
    }
  }
}

TEST(DeviceTable, LookupsTakeTheFirstMatchingDevice) {
  Rig rig;
  rig.write("driver.xml", enginetest::Driver_Xml({
                              {"USB\\VID_0A5C&PID_2110", "1.0", "1-1-2006"},
                              {"USB\\VID_0A5C&PID_2111", "2.0", "1-1-2007"},
                          }));
  Device_List_Load(rig.e);
  EXPECT_EQ(Device_Version_Get(rig.e, "USB\\VID_0A5C"), "1.0");
  EXPECT_EQ(Device_Version_Get(rig.e, "USB\\VID_0A5C&PID_2111"), "2.0");
  EXPECT_EQ(Device_DriverInfo_Find(rig.e, "USB\\VID_0A5C", "ver"), "1.0");
  for (const char* kind : {"date", "Driverdate", "anything"})
    EXPECT_EQ(Device_DriverInfo_Find(rig.e, "USB\\VID_0A5C", kind), "1-1-2006") << kind;
  EXPECT_EQ(Device_DriverInfo_Find(rig.e, "USB\\VID_FFFF", "ver"), "0");
}

}  // namespace
