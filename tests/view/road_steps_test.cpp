// The roads' step loop (tools/gallery/road.h): each step is given what its program logged while
// it ran (a form's fault, a page script error, a refused object request), and only that: not
// another process's form faults, not what came before the road or in an earlier step; a
// program that ended on the way ends the road, unless the step was to see it end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/events.h"
#include "programs.h"
#include "temp_machine.h"
#include "tools/gallery/road.h"
#include "view_fixture.h"

namespace {

// A road whose program is this test: what the test logs, its program logs.
class Own_Road : public road::Walker {
 public:
  Own_Road() : Walker("own.exe") { pid_ = static_cast<int>(::getpid()); }
};

// A form's fault as the program logs it.
void Form_Fault(const std::string& form, const std::string& fault) {
  plat::log_event("form_fault", {{"form", form}, {"fault", fault}});
}

// A form's fault as another process logged it.
void Others_Form_Fault(const ncutest::TempMachine& m) {
  std::ofstream(m.root() / "run" / "events.jsonl", std::ios::app)
      << R"({"kind":"form_fault","pid":"1","form":"frmOther","fault":"opens at the screen's corner"})"
      << "\n";
}

class RoadSteps : public viewtest::View_Test {};

TEST_F(RoadSteps, EachStepTakesWhatItsProgramLoggedMeanwhile) {
  ncutest::TempMachine machine;
  Form_Fault("frmEarlier", "opens at the screen's corner");  // before the road
  Own_Road own;
  std::vector<std::string> told;
  road::Step_Loop go(own, [&](road::Step& s) { told.push_back(s.name); });
  go.may_end();  // the program here was never started: it counts as ended
  go("shown", "a form shows at the corner", [&](road::Step&) {
    Form_Fault("frmNotice", "opens at the screen's corner");
    Others_Form_Fault(machine);
    plat::log_event("page", {{"action", "script error"}, {"document", "a.htm"}, {"message", "x is undefined"}});
  });
  go("quiet", "nothing logged", [](road::Step& s) { s.faults.push_back("its own check"); });
  go("refused", "an object request refused", [](road::Step&) {
    plat::log_event("objhost", {{"action", "refused"}, {"document", "b.htm"}, {"request", "Run"}});
  });
  ASSERT_EQ(go.steps.size(), 3u);
  EXPECT_EQ(told, (std::vector<std::string>{"01-shown", "02-quiet", "03-refused"}));
  EXPECT_EQ(go.steps[0].faults, (std::vector<std::string>{"frmNotice: opens at the screen's corner",
                                                          "script error in a.htm: x is undefined"}));
  EXPECT_EQ(go.steps[1].faults, (std::vector<std::string>{"its own check"}));
  ASSERT_EQ(go.steps[2].faults.size(), 1u);
  EXPECT_EQ(go.steps[2].faults[0].rfind("object request refused: b.htm Run", 0), 0u) << go.steps[2].faults[0];
  EXPECT_FALSE(road::all_passed(go.steps));
}

TEST_F(RoadSteps, AProgramThatEndedOnTheWayEndsTheRoad) {
  ncutest::TempMachine machine;
  Own_Road own;  // never started: ended from the first step on
  road::Step_Loop go(own, {});
  go("first", "the program is gone", [](road::Step&) {});
  go("second", "not walked", [](road::Step&) {});
  ASSERT_EQ(go.steps.size(), 1u);
  EXPECT_TRUE(go.stopped());
  ASSERT_EQ(go.steps[0].faults.size(), 1u);
  EXPECT_EQ(go.steps[0].faults[0].rfind("own.exe ended", 0), 0u) << go.steps[0].faults[0];
}

}  // namespace
