// The road of one update cycle against the local update server on 127.0.0.1, in a temporary
// machine on the virtual clock: the model's catalogue cabinet fetched and expanded by the
// extrac32 stand-in, filtered, new items added; then the selected items' files downloaded,
// once over a clean connection and once with every transfer cut at a random point.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "common/get_userinfo.h"
#include "common/transfer_bounds.h"
#include "download_fixtures.h"
#include "engine/fileDownloading.h"
#include "engine/filedown.h"
#include "engine/frmDownTmp.h"
#include "engine/item_list.h"
#include "engine/modSetup_FileSrc.h"
#include "engine/server_update.h"
#include "engine/update_data.h"
#include "forms/testing.h"
#include "gcab.h"
#include "platform/file.h"
#include "platform/xml.h"
#include "programs.h"
#include "update_server.h"

namespace {

using enginetest::kAbsent;
using enginetest::Record;
using enginetest::Rig;

constexpr const char* kLan = "PCI\\VEN_10EC&DEV_8136";

// One install file of the catalogue: its item, its place on the server and its bytes
// (empty: the server answers 404).
struct Served {
  std::string id, filename, bytes;
};

using enginetest::Random_Bytes;

// The machine, the server with the catalogue cabinet and install files, and what a tray
// program holds for a download run.
struct Road : ::testing::Test, enginetest::Download_Rig {
  ncutest::ProcessReaper reaper;
  std::mt19937 rng{20071217};
  std::vector<Served> files;

  void SetUp() override {
    if (!ncutest::have_gcab()) GTEST_SKIP() << "gcab is not installed";
    ncutest::install_program(rig.machine, "extrac32", "C:\\WINDOWS\\system32\\extrac32.exe");
    // The LAN device runs driver 6.0.0; no hotfix of the catalogue is installed.
    rig.write("driver.xml",
              enginetest::Driver_Xml({{std::string(kLan) + "&SUBSYS_30871043&REV_02", "6.0.0", "1-1-2007"}}));
    engine::Device_List_Load(rig.e);
    rig.write("up_list_1.xml", engine::kEmptyDataXml);

    std::uniform_int_distribution<size_t> size(3000, 100000);
    files = {{"070101_W_KB900001", "kb900001.exe", Random_Bytes(size(rng), rng)},
             {"070102_D_LAN", "lan.exe", Random_Bytes(size(rng), rng)},
             {"070103_W_KB900002", "kb900002.exe", Random_Bytes(size(rng), rng)},
             {"070104_W_KB900404", "kb900404.exe", ""}};
    std::vector<engine::Update_Values> recs;
    for (const auto& f : files) {
      const bool driver = f.id.find("_D_") != std::string::npos;
      enginetest::Rec over = {{"up_listid", f.id},
                              {"up_filepath", "files"},
                              {"up_filename", f.filename},
                              {"up_filesize", std::to_string(f.bytes.empty() ? 5000 : f.bytes.size())}};
      if (driver) {
        // A driver newer than the installed one, of the patch kind that needs no pool.
        over.insert(over.end(), {{"up_typevds", kLan}, {"up_typever", "9.0"}, {"up_patch", "2"}});
      } else {
        over.insert(over.end(), {{"up_type", "W"},
                                 {"up_typevds", f.id.substr(9)},
                                 {"up_install_con", ""},
                                 {"up_install_str", ""},
                                 {"up_devlang", kAbsent}});
      }
      recs.push_back(Record(over));
      if (!f.bytes.empty()) server.put("/drvdata/files/" + f.filename, f.bytes);
    }
    // Two records that do not apply here: another system, and a driver older than the
    // installed one.
    recs.push_back(Record({{"up_listid", "070105_D_LAN"},
                           {"up_typevds", kLan},
                           {"up_typever", "9.0"},
                           {"up_os", "2000-PRO"},
                           {"up_filename", "other.exe"},
                           {"up_filesize", "10"}}));
    recs.push_back(Record({{"up_listid", "070106_D_LAN"},
                           {"up_typevds", kLan},
                           {"up_typever", "5.0"},
                           {"up_filename", "old.exe"},
                           {"up_filesize", "10"}}));
    ASSERT_TRUE(ncutest::make_cab(server.site() / "drvdata" / "xml" / rig.e.Lang_Code / (rig.e.Model_Name + ".cab"),
                                  {{"up_temp_tmp.xml", enginetest::Catalogue_Xml(recs)}},
                                  rig.machine.root() / "cab-src"));
  }

  std::string Dest(const Served& f) const { return rig.path("update\\" + f.id + "\\" + f.filename); }

  // The id and download flag of every item of up_list_1.xml.
  std::map<std::string, std::string> Items() const {
    std::map<std::string, std::string> out;
    plat::XmlDoc doc;
    EXPECT_TRUE(doc.load(rig.path("up_list_1.xml")));
    for (const auto& x : doc.select_all("//item"))
      out[plat::xml_attr(x.node(), "id")] = plat::xml_attr(x.node(), "download");
    return out;
  }

  // The fetch, filter and new items; every catalogue file is applicable except the two
  // records for other machines.
  void Check() {
    engine::Server_Update_Check(rig.e, srv, form.Inet1);
    EXPECT_EQ(common::Center_Ini_Read("userinfo", "getsrv"), "1");
    EXPECT_EQ(enginetest::List_Ids(rig.path("up_down.xml")),
              (std::vector<std::string>{"070101_W_KB900001", "070102_D_LAN", "070103_W_KB900002",
                                        "070104_W_KB900404"}));
    for (const char* gone : {"up_temp_tmp.xml", "NT-R560.cab"}) EXPECT_FALSE(plat::file_exists(rig.path(gone))) << gone;
    const auto items = Items();
    ASSERT_EQ(items.size(), files.size());
    for (const auto& f : files) EXPECT_EQ(items.count(f.id), 1u) << f.id;
    engine::File_Source_Set(rig.e, engine::kTrayItems);
  }

  // The files: every served one byte-identical to the server's and its item downloaded;
  // the 404 one without a file and not downloaded. Returns the bytes of the served files.
  int64_t Files_Check() const {
    const auto items = Items();
    int64_t total = 0;
    for (const auto& f : files) {
      SCOPED_TRACE(f.id);
      if (f.bytes.empty()) {
        EXPECT_FALSE(plat::file_exists(Dest(f)));
        EXPECT_EQ(items.at(f.id), "0");
        continue;
      }
      total += static_cast<int64_t>(f.bytes.size());
      const auto got = plat::read_file(Dest(f));
      if (!got) {
        ADD_FAILURE() << "no file " << Dest(f);
        continue;
      }
      EXPECT_TRUE(*got == f.bytes) << got->size() << " of " << f.bytes.size() << " bytes";
      EXPECT_EQ(items.at(f.id), "1");
    }
    EXPECT_EQ(common::Center_Ini_Read("userinfo", "current"), "downloaded");
    return total;
  }
};

TEST_F(Road, CatalogueFilterItemsAndDownloads) {
  Check();
  engine::Update_Files_Download(r, "2");
  const int64_t total = Files_Check();
  EXPECT_EQ(s.Down_Bytes, total);
  EXPECT_EQ(ncutest::events_of("popup", "key", "opt2_msg1").size(), 1u);
  // The catalogue's size of the run, the missing file's announced size included.
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "totalsize"), std::to_string(total + 5000));
}

TEST_F(Road, EveryTransferCutAtARandomPointEndsComplete) {
  Check();
  for (const auto& f : files) {
    if (f.bytes.empty()) continue;
    std::uniform_int_distribution<size_t> at(f.bytes.size() / 8, f.bytes.size() - 1);
    server.set_fault("/drvdata/files/" + f.filename, "cut=" + std::to_string(at(rng)));
  }
  server.clear_log();
  engine::Update_Files_Download(r, "2");
  const int64_t total = Files_Check();
  // Every attempt is a size probe and a transfer; each resume fetches the last byte of the
  // partial file again, and counts it again.
  int resumes = 0;
  for (const auto& f : files) {
    if (f.bytes.empty()) continue;
    const int attempts = static_cast<int>(server.requests("/drvdata/files/" + f.filename).size()) / 2;
    EXPECT_GE(attempts, 2) << f.id;
    resumes += attempts - 1;
  }
  EXPECT_EQ(s.Down_Bytes, total + resumes);
}

// Catalogue sizes whose sum passes the largest byte count: the run says why and fetches
// nothing.
TEST_F(Road, SizesBeyondAnyRealDownloadEndTheRunWithAReason) {
  Check();
  plat::XmlDoc doc;
  ASSERT_TRUE(doc.load(rig.path("up_down.xml")));
  for (const auto& x : doc.select_all("//user_update"))
    plat::xml_set_attr(x.node(), "up_filesize", "9223372036854775000");
  ASSERT_TRUE(doc.save(rig.path("up_down.xml")));
  server.clear_log();
  engine::Update_Files_Download(r, "2");
  const auto failed = ncutest::events_of("download_failed");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(plat::event_field(failed[0], "reason"), engine::kSizeSumFailure);
  EXPECT_TRUE(server.requests().empty());
  for (const auto& [id, downloaded] : Items()) EXPECT_EQ(downloaded, "0") << id;
}

TEST_F(Road, AServerThatStopsAnsweringEndsTheRunWithNothingMarkedDone) {
  Check();
  for (const auto& f : files)
    if (!f.bytes.empty()) server.set_fault("/drvdata/files/" + f.filename, "cut=" + std::to_string(f.bytes.size() / 2));
  // The server goes away during the first transfer: the give-up path ends the program.
  bool ended = false;
  try {
    forms::Post([&] { server.stop(); });
    engine::Update_Files_Download(r, "2");
  } catch (const forms::ProgramEnd&) {
    ended = true;
  }
  EXPECT_TRUE(ended);
  const auto items = Items();
  for (const auto& f : files) {
    EXPECT_EQ(items.at(f.id), "0") << f.id;
    // A partial file stays for the next start.
    if (!f.bytes.empty()) {
      EXPECT_LT(plat::file_length(Dest(f)).value_or(0), static_cast<int64_t>(f.bytes.size())) << f.id;
    }
  }
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "current"), "downloading");
}

// A catalogue answered without end, or dripped slower than the stall bound, is a failed
// transfer: nothing is written or changed, and the next cycle fetches it again.
TEST_F(Road, ACatalogueWithoutEndOrTooSlowIsAFailedTransfer) {
  const std::string cab = "/drvdata/xml/" + rig.e.Lang_Code + "/" + rig.e.Model_Name + ".cab";
  for (const char* fault : {"endless", "drip=20"}) {
    SCOPED_TRACE(fault);
    server.set_fault(cab, fault);
    const int64_t start = session.now();
    engine::Server_Update_Check(rig.e, srv, form.Inet1);
    EXPECT_EQ(common::Center_Ini_Read("userinfo", "getsrv"), "");
    for (const char* none : {"up_temp.xml", "up_temp_tmp.xml", "NT-R560.cab"})
      EXPECT_FALSE(plat::file_exists(rig.path(none))) << none;
    if (std::string_view(fault).starts_with("drip")) {
      EXPECT_GE(session.now() - start, common::kStallSeconds * 1000);
    }
  }
  server.set_fault(cab, "");
  Check();
}

}  // namespace
