// Each detection job as a page runs it: the same job twice gives the same file.

#include <gtest/gtest.h>

#include "agent_fixtures.h"
#include "list_fixtures.h"
#include "webagent/job_run.h"

using namespace agenttest;

// Runs jobs 1 to 4 over one prepared folder of lists, pools and a server catalogue, each job twice
// with a new Agent, and compares the returned path and the file's text. The jobs share that
// folder, so each starts from what the earlier ones left. The checks after the loop read those
// leftovers for the catalogue's entries and the reset flag.
TEST(DetectJobs, SameJobTwiceGivesTheSameFile) {
  Rig rig;
  rig.ini("OS", "lang", "9");
  rig.ini("OS", "UI_lang", "9");
  rig.write("swlist.xml", kSwList);
  rig.write("driver.xml", kDriverXml);
  rig.write("livedriver.xml", kLiveDriver);
  rig.write("livesoftware.xml", kLiveSoftware);
  rig.write("html\\pool\\eng\\softwarepool.xml", kSoftwarePool);
  rig.write("html\\pool\\eng\\DRIVERpool.xml", kDriverPool);
  rig.write("html\\pool\\eng\\loc_strings.xml", kLocStrings);
  rig.write("html\\pool\\eng\\xpup_update.xml", kXpupUpdate);
  // Starts at 1 so that the last check, which expects 0, can pass only if a job rewrote the file.
  rig.write("html\\norvikmaster.xml", "<PATHS><web_detect>1</web_detect></PATHS>");
  // L1 names the LAN device of kDriverXml up to its SUBSYS part, with version 6.0 against the
  // installed 5.10.0.1.
  rig.write("up_temp.xml",
            enginetest::Catalogue_Xml({enginetest::Record({{"up_listid", "L1"},
                                                           {"up_typevds", "PCI\\VEN_10EC&DEV_8136&SUBSYS_30871043"},
                                                           {"up_typever", "6.0"},
                                                           {"up_os", "XP-PRO-SP2"},
                                                           {"up_sn", "0001"},
                                                           {"up_filename", "lan.exe"},
                                                           {"up_filesize", "10"}}),
                                       enginetest::Record({{"up_type", "W"},
                                                           {"up_listid", "W1"},
                                                           {"up_typevds", "KB1"},
                                                           {"up_filename", "kb1.exe"},
                                                           {"up_filesize", "10"}})}));
  for (int job : {1, 2, 3, 4}) {
    webagent::Agent a;
    const std::string file = webagent::Detect_Job_Run(a, job, true);
    // Copied before the second run, which returns the same path.
    const std::string first = plat::read_file(file).value_or("");
    // A failed read also gives an empty string, and two of those would compare equal.
    ASSERT_FALSE(first.empty()) << job;
    webagent::Agent b;
    EXPECT_EQ(webagent::Detect_Job_Run(b, job, true), file);
    EXPECT_EQ(plat::read_file(file).value_or(""), first) << job;
  }
  EXPECT_EQ(webagent::Detect_Job_Run(rig.a, 7, true), "");
  EXPECT_NE(Rig::read("driver_g.xml").find("ID=\"L1\""), std::string::npos);
  EXPECT_NE(Rig::read("w_update.xml").find("ID=\"W1\""), std::string::npos);
  EXPECT_NE(Rig::read("html\\norvikmaster.xml").find("<web_detect>0</web_detect>"), std::string::npos);
}
