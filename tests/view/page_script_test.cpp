// page.js in the browser view: its XML reader reads, or refuses, the texts of
// page_xml_cases.h in work that grows with their length alone, as it does headless. An answer
// that does not come within the view's wait for one evaluation fails the case.

#include <gtest/gtest.h>

#include "../objhost/page_host.h"
#include "../objhost/page_xml_cases.h"
#include "forms/WebBrowser.h"
#include "view_fixture.h"

namespace {

using viewtest::View_Wait;

class PageScript : public viewtest::View_Test {};

TEST_F(PageScript, XmlReaderWorksInBoundedWorkInTheView) {
  pagetest::PageHost host;
  host.our_file("ncu.js");
  host.our_file("page.js");
  host.page("t.htm", R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><script type="text/javascript" src="ncu.js"></script>
<script type="text/javascript" src="page.js"></script></head><body><p id="out">ready</p></body></html>
)");
  forms::Form main{"frmMain"};
  forms::WebBrowser browser{&main, "WB1"};
  main.Width = 6000;
  main.Height = 4500;
  browser.Move(0, 0, 6000, 4500);
  browser.Navigate(std::string(pagetest::kHtml) + "t.htm");
  main.Show();
  ASSERT_TRUE(View_Wait([&] { return browser.ReadyState() == 4 && browser.text("out") == "ready"; }));
  ASSERT_NE(browser.view(), nullptr);
  ASSERT_EQ(browser.eval(pagetest::kXmlRunScript), "function");
  for (const auto& c : pagetest::kXmlCases) {
    EXPECT_EQ(browser.eval(pagetest::xml_case_script(c)), c.result) << c.text;
    if (HasFailure()) break;  // a page still reading answers nothing more
  }
}

}  // namespace
