// The check program's family table and its bounded WMI wait.
#include <gtest/gtest.h>

#include <chrono>

#include "hw_fixture.h"
#include "hwdetect/mod_Check.h"
#include "hwdetect/wmi_wait.h"

namespace {

using namespace hwdetect;

// Checks how a model name becomes a driver family and that a wait for WMI keeps its time limit.
// Model_Family goes through the rows in order and returns the first match, so the broad NT- row
// has to stay last or it would take NT-R560 and NT-R700 too. A matching row yields its plain, MCE
// or x64 name; with no match the model comes back unchanged.
std::vector<Family_Row> table() {
  return {
      {3, {"R560", "R580"}, 0, "NTR56", "NTR56MC", "NTR56X64"},
      {2, {"R700"}, 0, "NTR70", "", "NTR70X64"},
      {4, {"Z40"}, 0, "DMZ40", "DMZ40MC", ""},
      {5, {"SENS"}, 5, "SENS", "", ""},
      {5, {"QX"}, 2, "QX2", "", ""},
      {6, {"T", "X"}, 0, "TBX", "TBXMC", ""},
      {7, {"Q3", "A"}, 0, "Q3A", "Q3AMC", ""},
      {1, {"NT-"}, 0, "NTETC", "", ""},
  };
}

TEST(CheckFamily, FirstMatchingRowWins) {
  struct Case {
    const char* model;
    bool x64, mce;
    const char* family;
  };
  // With both flags set the x64 name wins, and a row without an MCE name falls back to the plain
  // one, as NT-R700 shows. The place of the text counts too: SENS matches at character 2 but not
  // at character 6. Case is ignored for t123x but not for Q3-a or nt-r560.
  const Case cases[] = {
      {"NT-R560", false, false, "NTR56"},
      {"NT-R560", false, true, "NTR56MC"},
      {"NT-R580", true, true, "NTR56X64"},
      {"NT-R700", false, true, "NTR70"},
      {"NT-R700", true, false, "NTR70X64"},
      {"DM-Z40", false, true, "DMZ40MC"},
      {"SENS-1", false, false, "SENS"},
      {"XSENS", false, false, "SENS"},
      {"XXXXXSENS", false, false, "XXXXXSENS"},
      {"QX-1", false, false, "QX2"},
      {"AQX", false, false, "AQX"},
      {"t123x", false, true, "TBXMC"},
      {"T123Y", false, false, "T123Y"},
      {"Q3-A", false, false, "Q3A"},
      {"Q3-a", false, false, "Q3-a"},
      {"NT-X9", false, false, "NTETC"},
      {"nt-r560", false, false, "nt-r560"},
      {"", false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    int asked = 0;
    EXPECT_EQ(Model_Family(table(), c.model, c.x64, [&] { return ++asked, c.mce; }), c.family);
  }
}

TEST(CheckFamily, ShippedTableReads) {
  const auto text = plat::host_read(ncutest::bin_path("hwrules.ini"));
  ASSERT_TRUE(text);
  ncutest::TempMachine m;
  m.write("C:\\p\\hwrules.ini", *text);
  const Hw_Rules r = Hw_Rules_Load("C:\\p\\hwrules.ini");
  EXPECT_EQ(r.access.size(), 8u);
  EXPECT_EQ(Model_Family(r.family, "NT-R560", false, [] { return false; }), "NTR56");
  EXPECT_EQ(Model_Family(r.family, "DM-Z40", false, [] { return false; }), "DMZ40");
}

TEST(CheckFamily, WmiConnectThatHangsEndsAtTheBound) {
  ncutest::TempMachine m;
  m.set_fact("wmi", "connect_hangs", "1");
  const auto t0 = std::chrono::steady_clock::now();
  // The limit is 200 ms, while the check below allows 5 seconds, so a slow host passes and a real
  // hang does not.
  EXPECT_FALSE(Wmi_Connect_Bounded(200));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  m.set_fact("wmi", "connect_hangs", "0");  // lets the connecting thread finish
  EXPECT_TRUE(Wmi_Connect_Bounded(5000));
}

}  // namespace
