
/*
 * Has the ncumachine program create an English desktop, plants a device list and an update
 * catalogue in its install folder, and runs the filter command on them. The result is checked
 * twice, in the printed ids and in the up_down.xml that the filter writes.
 */
#include <gtest/gtest.h>

#include <string>

#include "../engine/engine_fixtures.h"
#include "platform/machine.h"
#include "programs.h"

namespace {

namespace fs = std::filesystem;

TEST(MachineTool, FiltersTheCatalogueWithTheMachinesFactsAndDevices) {
  ncutest::TempMachine scratch;
  const fs::path dir = scratch.root() / "made";
  const std::string tool = "env -u NCU_MACHINE '" + ncutest::bin_path("ncumachine").string() + "'";
  int rc = -1;
  ncutest::run_command(tool + " create '" + dir.string() + "' english-desktop", rc);
  ASSERT_EQ(rc, 0);

  // The desktop: English XP Professional SP2, no device-install library, so a desktop ("D").
  plat::set_machine_root(dir);
  const std::string inst = "C:\\Program Files\\Norvik\\update\\";
  // Saves through plat, so the Windows path resolves inside the machine set just above.
  auto write = [&](const std::string& name, const std::string& text) {
    plat::XmlDoc doc;
    ASSERT_TRUE(doc.load_xml(text));
    ASSERT_TRUE(doc.save(inst + name));
  };
  // The one device present has driver version 5.0, which the catalogue versions are compared with.
  write("driver.xml", enginetest::Driver_Xml({{"PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043&REV_02", "5.0", ""}}, "DM-Z40"));
  using enginetest::Record;
  // LAN stays, as 6.0 is newer than 5.0. OLD goes, as 4.0 is older. NB has the newest version but
  // is meant for types N and T, not D. TOOL stays, as its registry key is not on this machine. KOR
  // is for language 0012 and names no device present.
  write("up_temp.xml",
        enginetest::Catalogue_Xml({
            Record({{"up_listid", "DM_D_LAN"}, {"up_typevds", "PCI\\VEN_10EC&DEV_8136"}, {"up_typever", "6.0"}}),
            Record({{"up_listid", "DM_D_OLD"}, {"up_typevds", "PCI\\VEN_10EC&DEV_8136"}, {"up_typever", "4.0"}}),
            Record({{"up_listid", "DM_D_NB"},
                    {"up_typevds", "PCI\\VEN_10EC&DEV_8136"},
                    {"up_typever", "7.0"},
                    {"up_comtype", "N,T"}}),
            Record({{"up_listid", "DM_S_TOOL"},
                    {"up_type", "S"},
                    {"up_typevds", "TOOL"},
                    {"up_install_str", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Tool"}}),
            Record({{"up_listid", "DM_D_KOR"}, {"up_typevds", "X"}, {"up_lang", "0012"}}),
        }));
  const std::string out = ncutest::run_command(tool + " -m '" + dir.string() + "' filter", rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "DM_D_LAN\nDM_S_TOOL\n");
  EXPECT_EQ(enginetest::List_Ids(inst + "up_down.xml"), (std::vector<std::string>{"DM_D_LAN", "DM_S_TOOL"}));
}

}  // namespace
