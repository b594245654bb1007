// The start pages as the main window shows them, headless: the home page embeds the update
// finder in its start mode, the first page and the pages' words are in the user's language,
// and the version link says so when the update center's agent is not there.

#include <gtest/gtest.h>

#include <filesystem>

#include "forms/loop.h"
#include "mainapp/mod_Master.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;
namespace fs = std::filesystem;

struct Pages_Machine : Window_Machine {
  explicit Pages_Machine(const char* lang = "eng") {
    const fs::path html = m.host(kInst + "html");
    fs::create_directories(html);
    fs::copy(fs::path(NCU_SOURCE_DIR) / "pages", html,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    p.Lang_Folder = lang;
    // The pages' settings file as the start writes it: the pages read their language there.
    mainapp::Master_Paths_Write(p);
    Load_And_Show();
    Settle();
  }
  // Runs the loop until the browser's page has completed.
  void Settle() {
    forms::run_until([&] { return !main.WB1.Busy(); }, 5000);
  }
};

TEST(StartPages, TheFirstPageIsInTheUsersLanguage) {
  for (const char* lang : {"eng", "kor"}) {
    SCOPED_TRACE(lang);
    Pages_Machine t(lang);
    EXPECT_EQ(t.main.WB1.ReadyState(), 4);
    EXPECT_EQ(t.main.WB1.text("title"),
              std::string(lang) == "kor" ? "업데이트 센터에 오신 것을 환영합니다" : "Welcome to the update center");
    EXPECT_TRUE(t.main.WB1.script_errors().empty());
    // Without the agent the version link tells so.
    ASSERT_TRUE(t.main.WB1.click("version"));
    t.Settle();
    EXPECT_EQ(t.main.WB1.text("status"),
              std::string(lang) == "kor" ? "버전 정보를 볼 수 없습니다." : "The version is not available.");
  }
}

TEST(StartPages, TheHomePageRunsTheFinderInItsStartMode) {
  Pages_Machine t;
  t.main.img_But_Click(mainapp::kButHome);
  t.Settle();
  EXPECT_EQ(t.main.WB1.LocationURL(), kInst + "html\\html\\start1.htm");
  const std::string& html = t.main.WB1.document_html();
  EXPECT_NE(html.find("<object id=\"finder\" classid=\"clsid:7C3E5A21-9D4B-4F80-B6A2-5E1D0C8F4A11\""),
            std::string::npos);
  EXPECT_NE(html.find("<param name=\"UpFind\" value=\"Start\"/>"), std::string::npos);
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "dll_ocx"), "1") << "the finder's start mode acts at page code 1";
  // The finder is not registered on this machine: the page stays and says why.
  EXPECT_TRUE(t.main.WB1.script_errors().empty());
  EXPECT_EQ(t.main.WB1.text("status"), "The search did not run on this page.");
}

}  // namespace
