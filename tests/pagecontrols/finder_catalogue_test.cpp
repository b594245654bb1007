// The finder's catalogue step against the local update server: where it differs from the
// engine's fetch (it fetches whatever getsrv says), the second language's catalogue, and a
// catalogue the server cuts or answers with an error page.

#include <gtest/gtest.h>

#include "engine/server_update.h"
#include "finder_fixture.h"
#include "platform/hostfile.h"

namespace {

using findertest::Finder_Rig;

// The engine's fetch reuses a catalogue once getsrv says it was fetched; the finder fetches
// at every run.
TEST(FinderCatalogue, FetchesWhateverGetsrvSaysWhereTheEngineReusesTheCatalogue) {
  Finder_Rig rig;
  if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
  ASSERT_EQ(Finder_Rig::ini("getsrv"), "1");
  engine::Engine e;
  enginetest::Default_Facts(e);
  e.Lang_Code = e.Ui_Lang = rig.lang;
  common::Server_State srv;
  srv.Server_Site = rig.server.url();
  plat::InetTransfer inet;
  engine::Server_List_Download(e, srv, inet);
  EXPECT_EQ(rig.catalogue_requests(), 0u);
  EXPECT_EQ(enginetest::List_Ids(rig.path("up_temp.xml")), std::vector<std::string>{findertest::kOldTemp});

  common::Center_Ini_Write("userinfo", "dll_ocx", "21");
  common::Center_Ini_Write("userinfo", "netuse", "1");
  rig.run("S_Start");
  EXPECT_EQ(rig.catalogue_requests(), 1u);
  EXPECT_EQ(enginetest::List_Ids(rig.path("up_temp.xml")).front(), "070101_W_KB900001");
}

// A user language other than the display language: the display-language records come from
// the second cabinet; when it cannot be fetched the first catalogue stays and is filtered.
TEST(FinderCatalogue, SecondLanguageMergedOrLeftOut) {
  for (const bool second_served : {true, false}) {
    SCOPED_TRACE(second_served ? "second cabinet served" : "second cabinet missing");
    Finder_Rig rig(ncutest::kKoreanNotebook, "0012");
    if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
    rig.machine.set_fact("system", "ui_lang", "1033");
    // In the user-language cabinet the Windows update is a Korean one; the display-language
    // cabinet holds the English one.
    auto korean = findertest::Applicable_Catalogue();
    korean[0][engine::up_listid] = "070101_W_KB900001_KOR";
    rig.catalogue(korean);
    auto english = findertest::Applicable_Catalogue();
    if (second_served) rig.catalogue(english, "0009", "up_temp_tmp_1.xml");
    common::Center_Ini_Write("userinfo", "dll_ocx", "1");
    common::Center_Ini_Write("userinfo", "netuse", "1");
    rig.run("Start");
    EXPECT_EQ(rig.server.requests("/drvdata/xml/0009/NT-R560.cab").size(), 1u);
    const auto temp = enginetest::List_Ids(rig.path("up_temp.xml"));
    if (second_served) {
      EXPECT_EQ(temp, (std::vector<std::string>{"070102_D_LAN", "070105_D_LAN", "070101_W_KB900001"}));
      EXPECT_EQ(rig.items(), (std::vector<std::string>{"070102_D_LAN", "070101_W_KB900001"}));
    } else {
      EXPECT_EQ(temp, (std::vector<std::string>{"070101_W_KB900001_KOR", "070102_D_LAN", "070105_D_LAN"}));
      EXPECT_EQ(rig.items(), (std::vector<std::string>{"070101_W_KB900001_KOR", "070102_D_LAN"}));
    }
    for (const char* gone : {"up_temp_1.xml", "up_temp_tmp_1.xml", "NT-R560_1.cab", "NT-R560.cab"})
      EXPECT_FALSE(plat::file_exists(rig.path(gone))) << gone;
  }
}

// A catalogue the server cuts, or answers with an error page, leaves the old catalogue whole
// and getsrv as it was.
TEST(FinderCatalogue, CutOrErrorPageLeavesTheOldCatalogueWhole) {
  for (const char* fault : {"cut=100", "404", "html", "503"}) {
    SCOPED_TRACE(fault);
    Finder_Rig rig;
    if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
    common::Center_Ini_Write("userinfo", "getsrv", "0");
    common::Center_Ini_Write("userinfo", "dll_ocx", "20");
    common::Center_Ini_Write("userinfo", "netuse", "1");
    const auto before = plat::host_read(rig.machine.host(rig.path("up_temp.xml")));
    ASSERT_TRUE(before);
    rig.server.set_fault(rig.cab_path(), fault);
    rig.run("D_Start");
    EXPECT_EQ(rig.catalogue_requests(), 1u);
    EXPECT_EQ(plat::host_read(rig.machine.host(rig.path("up_temp.xml"))), before);
    EXPECT_EQ(Finder_Rig::ini("getsrv"), "0");
    EXPECT_EQ(Finder_Rig::ini("iconnect"), "1");
    EXPECT_EQ(rig.web_detect(), "1");
    EXPECT_FALSE(plat::file_exists(rig.path("up_temp_tmp.xml")));
  }
}

}  // namespace
