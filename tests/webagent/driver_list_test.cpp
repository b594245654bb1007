// Job 1 on a small product CD: the model's drivers from the device list and the driver pool,
// the live driver list, and the server catalogue merged into them.

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "list_fixtures.h"
#include "webagent/detect_jobs.h"
#include "webagent/pools.h"

using namespace agenttest;
using enginetest::Record;

namespace {

using Names = std::vector<std::string>;

// Builds driver_g.xml from a small set of fixture files and checks the result element by element.
// DriverRig lays down the device list, software list, pool and strings; Driver_List_Build reads
// them and writes the header, then the model's drivers, and with the online flag set it also
// merges the records of up_temp.xml. Each test changes its input files before the build and loads
// the result afterwards. Names and attributes are compared as ordered lists, so the order in the
// written file is part of what is fixed here.
Names child_names(const pugi::xml_node& n) {
  Names out;
  for (auto c : n.children())
    if (c.type() == pugi::node_element) out.push_back(c.name());
  return out;
}

// Gives each attribute as name=value in document order, so a comparison fails on a moved attribute
// as well as on a changed value.
Names attrs_of(const pugi::xml_node& n) {
  Names out;
  for (auto at : n.attributes()) out.push_back(std::string(at.name()) + "=" + at.value());
  return out;
}

// A machine set to language 9, for which the pool files are read from the eng folder. The LAN
// setup is the one setup program placed on its disk, which is why LAN reports EXISTS=1 and the
// chipset EXISTS=0.
struct DriverRig : Rig {
  DriverRig() {
    ini("OS", "lang", "9");
    write("swlist.xml", kSwList);
    write("driver.xml", kDriverXml);
    write("html\\pool\\eng\\DRIVERpool.xml", kDriverPool);
    write("html\\pool\\eng\\loc_strings.xml", kLocStrings);
    machine.write(std::string(kFullSetup) + "drivers\\lan\\setup.exe", "x");
  }
};

}  // namespace

TEST(DriverList, ModelDriversFromTheDeviceListAndThePool) {
  DriverRig rig;
  webagent::Driver_List_Build(rig.a);
  const auto doc = Load("driver_g.xml");
  const auto root = doc.root();
  ASSERT_EQ(std::string(root.name()), "DRIVER_LIST");
  EXPECT_EQ(child_names(root), (Names{"OS", "LANG", "IMGLANG", "INST_PATH", "LAN", "CHIPSET", "POOLENTRY"}));
  EXPECT_EQ(plat::xml_text(root.child("LANG")), "0009");  // the four-character code, unlike the other lists
  EXPECT_EQ(plat::xml_text(root.child("IMGLANG")), "eng");
  EXPECT_EQ(rig.a.computer_type, "d");

  const auto lan = root.child("LAN");
  EXPECT_EQ(child_names(lan),
            (Names{"VER", "DRIVERDATE", "STATUS", "NAME", "PROVIDER", "DETECTS", "DESC", "BTN", "OS", "SETUP_SW"}));
  EXPECT_EQ(plat::xml_text(lan.child("NAME")), "Realtek PCIe LAN");
  // The literal stands for two backslashes in the file: the list stores device ids with their
  // backslashes doubled, and readers have to undo that before comparing with a real hardware id.
  EXPECT_EQ(plat::xml_text(lan.child("DETECTS").child("DETECT")), "PCI\\\\VEN_10EC&DEV_8136&SUBSYS_30871043");
  EXPECT_EQ(plat::xml_text(lan.child("DESC")), "Network adapter driver");
  EXPECT_EQ(attrs_of(lan.child("OS").child("SETUP")), (Names{"SILENT=1", "EXISTS=1", "LOCATION=HDD"}));
  EXPECT_EQ(plat::xml_text(lan.child("SETUP_SW")), "1");  // 5.10.0.1 installed, 5.10.0.2 offered

  const auto chipset = root.child("CHIPSET");  // the DRIVER device, named after its pool entry
  EXPECT_EQ(plat::xml_text(chipset.child("DETECTS").child("DETECT")),
            "PCI\\\\VEN_8086&DEV_27C5&SUBSYS_30871043&REV_02");
  EXPECT_EQ(plat::xml_text(chipset.child("NAME")), "Chipset");
  EXPECT_EQ(plat::xml_text(chipset.child("DESC")), "Chipset driver");
  // With no setup file found, LOCATION is written but left empty, and no SILENT attribute appears.
  EXPECT_EQ(attrs_of(chipset.child("OS").child("SETUP")), (Names{"EXISTS=0", "LOCATION="}));
  EXPECT_EQ(plat::xml_text(chipset.child("SETUP_SW")), "2");

  const auto pool = root.child("POOLENTRY");
  // DESC stands twice in this entry. child("DESC") finds the first, so the check further down
  // steps to its next sibling of the same name to reach the second text.
  EXPECT_EQ(child_names(pool), (Names{"NAME", "DESC", "DETECTS", "OS", "VER", "STATUS", "DESC", "SETUP_SW"}));
  EXPECT_EQ(attrs_of(pool.child("OS")), Names{});
  EXPECT_EQ(plat::xml_text(pool.child("DESC").next_sibling("DESC")), "A driver for this notebook");
  EXPECT_EQ(plat::xml_text(pool.child("SETUP_SW")), "0");
}

TEST(DriverList, LiveDriversNotYetListedAreShownOnTheCd) {
  DriverRig rig;
  rig.write("livedriver.xml", kLiveDriver);
  webagent::Driver_List_Build(rig.a);
  const auto doc = Load("driver_g.xml");
  const auto root = doc.root();
  // The live entry is appended after the model's own drivers, whose order stays as it was without
  // livedriver.xml.
  EXPECT_EQ(child_names(root),
            (Names{"OS", "LANG", "IMGLANG", "INST_PATH", "LAN", "CHIPSET", "POOLENTRY", "CARDREADER"}));
  const auto reader = root.child("CARDREADER");
  EXPECT_EQ(child_names(reader), (Names{"NAME", "DETECTS", "OS", "SETUP_SW"}));
  EXPECT_EQ(attrs_of(reader.child("OS").child("SETUP")), (Names{"EXISTS=1", "LOCATION=CD"}));
}

TEST(DriverList, WithoutTheModelOrTheCatalogueOnlyTheHeader) {
  DriverRig rig;
  // This device list names a model and no devices. The build still writes the four header
  // elements, so the file is there for later readers.
  rig.write("driver.xml", "<DRIVER_LIST><MODEL>NT-Q1</MODEL></DRIVER_LIST>");
  webagent::Driver_List_Build(rig.a);
  EXPECT_EQ(child_names(Load("driver_g.xml").root()), (Names{"OS", "LANG", "IMGLANG", "INST_PATH"}));
  plat::delete_file(Rig::path("swlist.xml"));
  // The full device list is put back, so the missing swlist.xml is the one thing that can empty
  // this second result.
  rig.write("driver.xml", kDriverXml);
  webagent::Driver_List_Build(rig.a);
  EXPECT_EQ(child_names(Load("driver_g.xml").root()), (Names{"OS", "LANG", "IMGLANG", "INST_PATH"}));
}

TEST(DriverMerge, NewestRecordWithALocationRewritesTheEntry) {
  DriverRig rig;
  // The flag has to be set before the build, because the catalogue is merged within that same
  // call.
  rig.a.online_flag = true;
  // L1 and L0 name the same LAN device, L1 in lower case. Version 5.11 beats 5.0, so L1 is the
  // record written into the entry.
  rig.write("up_temp.xml", enginetest::Catalogue_Xml({
                               Record({{"up_listid", "L1"},
                                       {"up_typevds", "pci\\ven_10ec&dev_8136&subsys_30871043"},
                                       {"up_typever", "5.11"},
                                       {"up_os", "XP-PRO-SP2"},
                                       {"up_filename", "lan.exe"},
                                       {"up_filesize", "2621440"},
                                       {"up_setuptype", "1"},
                                       {"up_exename", "lan\\setup.exe"},
                                       {"up_reasondesc", "new"},
                                       {"up_reasondesc_up", "newer"},
                                       {"up_sn", "0001"},
                                       {"up_uninstall_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Old"},
                                       {"up_uninstall_con", "reg"}}),
                               Record({{"up_listid", "L0"},
                                       {"up_typevds", "PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043"},
                                       {"up_typever", "5.0"},
                                       {"up_filename", "old.exe"},
                                       {"up_filesize", "10"},
                                       {"up_sn", "0001"}}),
                               Record({{"up_listid", "C9"},
                                       {"up_typevds", "PCI\\VEN_8086&DEV_27C5"},
                                       {"up_typever", "9.0"},
                                       {"up_filename", "chip.exe"},
                                       {"up_filesize", "4"},
                                       {"up_setuptype", "0"},
                                       {"up_setupinf", "C:\\drv\\x.inf"},
                                       {"up_sn", "0001"},
                                       {"up_install_value", "9.0"}}),
                               Record({{"up_listid", "P1"},
                                       {"up_typevds", "POOLID"},
                                       {"up_typever", "2.0"},
                                       {"up_filename", "p.exe"},
                                       {"up_filesize", "4"},
                                       {"up_sn", "0000"}}),
                           }));
  // Four bytes match C9's up_filesize of "4", so the chipset update counts as downloaded and its
  // location becomes HDD. L1 has no file under update and becomes NETWORK.
  rig.write("update\\C9\\chip.exe", "abcd");
  webagent::Driver_List_Build(rig.a);
  const auto doc = Load("driver_g.xml");
  const auto root = doc.root();
  const auto lan = root.child("LAN");
  // The merge rewrites the contents of elements that are already there: LAN has the same children
  // in the same order as without a catalogue.
  EXPECT_EQ(child_names(lan),
            (Names{"VER", "DRIVERDATE", "STATUS", "NAME", "PROVIDER", "DETECTS", "DESC", "BTN", "OS", "SETUP_SW"}));
  // The record carries both up_reasondesc "new" and up_reasondesc_up "newer"; the second one wins.
  EXPECT_EQ(plat::xml_text(lan.child("DESC")), "newer");
  const auto os = lan.child("OS");
  EXPECT_EQ(attrs_of(os), (Names{"FILENAME=lan.exe", "FILESIZE=2621440", "ID=L1", "G_VER=5.10.0.2", "DNSIZE=2.5MB"}));
  EXPECT_EQ(child_names(os), (Names{"SETUP_TYPE", "SETUP", "VER", "INSTALL_SW", "DEL_SW"}));
  // Paths taken from a record are stored with doubled backslashes too, just like the device ids.
  EXPECT_EQ(plat::xml_text(os.child("SETUP")), "lan\\\\setup.exe");
  EXPECT_EQ(plat::xml_text(os.child("DEL_SW")), "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Old");
  EXPECT_EQ(plat::xml_attr(os.child("SETUP"), "LOCATION"), "NETWORK");
  EXPECT_EQ(plat::xml_attr(os.child("SETUP"), "DATA_TYPE"), "2");

  // The chipset's setup is not on the machine: its own version is the installed one; the
  // record names the device without SUBSYS and is found by the second pass, on disk.
  const auto chip = root.child("CHIPSET").child("OS");
  EXPECT_EQ(plat::xml_attr(chip, "ID"), "C9");
  EXPECT_EQ(plat::xml_attr(chip, "G_VER"), "");
  EXPECT_EQ(plat::xml_attr(chip.child("SETUP"), "LOCATION"), "HDD");
  EXPECT_EQ(plat::xml_attr(chip.child("SETUP"), "DATA_TYPE"), "2");
  EXPECT_EQ(plat::xml_text(chip.child("SETUP")), "C:\\\\drv\\\\x.inf");
  // INSTALL_SW pairs the value name DriverVersion with the record's up_install_value, separated by
  // a comma.
  EXPECT_EQ(plat::xml_text(chip.child("INSTALL_SW")), "DriverVersion,9.0");
  // A record the engine made from the local lists is never written.
  EXPECT_EQ(plat::xml_attr(root.child("POOLENTRY").child("OS"), "ID"), "");
}
