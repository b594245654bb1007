// Where an item's setup comes from, by the page controls' rule and by the tray program's: an
// item whose local-list entry lies on the hard disk is "HDD" for the pages even when the
// full-setup folder is elsewhere; the tray program calls it "CD" unless the full-setup folder
// lies in the install folder.

#include <gtest/gtest.h>

#include "../engine/engine_fixtures.h"
#include "../engine/local_lists_fixtures.h"
#include "common/get_userinfo.h"
#include "engine/modSetup_FileSrc.h"

namespace {

TEST(FinderSources, HardDiskEntryIsHddForThePagesOnly) {
  struct Case {
    const char* location;
    const char* full_setup_dir;
    const char* tray;
    const char* pages;
  };
  const Case cases[] = {
      {"HDD2", "C:\\CdCopy\\", "CD", "HDD"},
      {"CD", "C:\\CdCopy\\", "CD", "CD"},
      // Full-setup data kept in the install folder is on the hard disk for both.
      {"CD", "C:\\Program Files\\Norvik\\update\\full\\", "HDD", "HDD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.location) + " " + c.full_setup_dir);
    enginetest::Rig rig;
    common::Center_Ini_Write("hdd", "path", "C:\\HddSrc\\");
    common::Center_Ini_Write("autoplay", "fullsetupdir", c.full_setup_dir);
    enginetest::Entry lan;
    lan.name = "Lan";
    lan.location = c.location;
    rig.write("driver_g.xml", enginetest::Local_List_Xml("DRIVER_LIST", {lan}));
    rig.machine.write("C:\\HddSrc\\driver\\lan\\setup.exe", "MZ");
    rig.machine.write(std::string(c.full_setup_dir) + "driver\\lan\\setup.exe", "MZ");
    EXPECT_EQ(engine::File_Source_Get(rig.e, engine::kTrayItems, "Lan_D_1", engine::Source_Rule::Setup_Folder), c.tray);
    EXPECT_EQ(engine::File_Source_Get(rig.e, engine::kTrayItems, "Lan_D_1", engine::Source_Rule::Hdd_Marker), c.pages);
  }
}

}  // namespace
