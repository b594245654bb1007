#include "common/frmPool.h"

#include <gtest/gtest.h>

#include "forms/forms.h"
#include "forms/testing.h"
#include "temp_machine.h"

namespace {

constexpr const char* kPage = "C:\\Program Files\\Norvik\\update\\html\\update\\update_find_tot.htm";

// The caller's wait: let messages run and sleep 10 ms until the flag is set (bounded here so
// that a fault fails the test instead of hanging it).
bool Wait_Loaded(const bool& flag) {
  for (int i = 0; i < 1000 && !flag; ++i) {
    forms::Sleep(10);
    forms::Do_Events();
  }
  return flag;
}

TEST(frmPoolTest, FirstCompletedDocumentSetsTheFlagAndUnloads) {
  struct Case {
    const char* page;  // nullptr: no page at all
  };
  const Case cases[] = {
      {"<html><body><object id=find></object></body></html>"},
      {"<frameset><frame src=top.htm><frame src=main.htm></frameset>"},  // frames: the first counts
      {nullptr},  // a missing page completes the browser's error document
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page ? c.page : "(missing)");
    ncutest::TempMachine m;
    forms::VirtualSession s;
    if (c.page) m.write(kPage, c.page);
    bool Pool_Page_Loaded = true;
    common::frmPool pool(Pool_Page_Loaded);
    int completions = 0;
    auto original = pool.WB.DocumentComplete;
    pool.WB.DocumentComplete = [&](bool top, const std::string& url) {
      ++completions;
      original(top, url);
    };
    Pool_Page_Loaded = false;
    pool.WB.Navigate(kPage);
    EXPECT_TRUE(pool.Loaded());
    EXPECT_FALSE(pool.Visible);
    EXPECT_FALSE(pool.ShowInTaskbar);
    ASSERT_TRUE(Wait_Loaded(Pool_Page_Loaded));
    EXPECT_FALSE(pool.Loaded());
    forms::advance(1000);
    EXPECT_EQ(completions, 1);
  }
}

}  // namespace
