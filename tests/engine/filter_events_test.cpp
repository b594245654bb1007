// What the filter leaves in the event log: a catalogue record it must leave out because it
// cannot be read as the rules need.

#include <gtest/gtest.h>

#include "engine/getversion.h"
#include "engine/update_filter.h"
#include "engine_fixtures.h"
#include "platform/events.h"

using namespace engine;

namespace {

std::vector<std::string> skipped_ids() {
  std::vector<std::string> ids;
  for (const auto& ev : plat::read_events())
    if (plat::event_field(ev, "kind") == "record_skipped") {
      EXPECT_EQ(plat::event_field(ev, "file"), "up_temp.xml");
      EXPECT_FALSE(plat::event_field(ev, "why").empty());
      ids.push_back(plat::event_field(ev, "id"));
    }
  return ids;
}

TEST(UpdateFilterEvents, AMalformedRecordLeftOutLeavesATrace) {
  enginetest::Rig rig;
  // One device per record, so that no record is the duplicate of another.
  rig.write("driver.xml", enginetest::Driver_Xml({{"USB\\VID_0A5C&PID_2110", "1.0", ""},
                                                  {"USB\\VID_0A5C&PID_2111", "1.0", ""},
                                                  {"USB\\VID_0A5C&PID_2112", "1.0", ""},
                                                  {"USB\\VID_0A5C&PID_2113", "1.0", ""}}));
  Device_List_Load(rig.e);
  auto lan = [](const enginetest::Rec& over) {
    enginetest::Rec all = {{"up_typever", "9.0"}};
    all.insert(all.end(), over.begin(), over.end());
    return enginetest::Record(all);
  };
  rig.write("up_temp.xml", enginetest::Catalogue_Xml({
                               lan({{"up_listid", "GOOD_D_1"}, {"up_typevds", "USB\\VID_0A5C&PID_2110"}}),
                               // Two kinds joined, one operand: the condition cannot be evaluated.
                               lan({{"up_listid", "JOIN_D_1"},
                                    {"up_typevds", "USB\\VID_0A5C&PID_2111"},
                                    {"up_before_con", "hwkey&&hwkey"},
                                    {"up_before_str", "USB"}}),
                               // A range without its high end.
                               lan({{"up_listid", "RANGE_D_1"},
                                    {"up_typevds", "USB\\VID_0A5C&PID_2112"},
                                    {"up_before_con", "verfield"},
                                    {"up_before_str", "-,0.5"}}),
                               // A condition that is false is no fault: no trace.
                               lan({{"up_listid", "FALSE_D_1"},
                                    {"up_typevds", "USB\\VID_0A5C&PID_2113"},
                                    {"up_before_con", "hwkey"},
                                    {"up_before_str", "PCI\\VEN_FFFF"}}),
                           }));
  ASSERT_TRUE(Update_List_Filter(rig.e));
  EXPECT_EQ(enginetest::List_Ids(rig.path("up_down.xml")), std::vector<std::string>{"GOOD_D_1"});
  EXPECT_EQ(skipped_ids(), (std::vector<std::string>{"JOIN_D_1", "RANGE_D_1"}));
}

}  // namespace
