#pragma once
// The hidden page loader: a hidden window whose web browser loads one local page. The first
// document that completes (a page with frames completes its frames first) sets the
// program's page-loaded flag and unloads the window, which ends the page.
//
// Use: clear the flag, WB.Navigate(page), then wait letting messages run and sleeping 10 ms
// between tests until the flag is set.

#include "forms/WebBrowser.h"
#include "forms/form.h"

namespace common {

class frmPool : public forms::Form {
 public:
  // Pool_Page_Loaded: the program's flag, set when the page has loaded.
  explicit frmPool(bool& Pool_Page_Loaded);

  forms::WebBrowser WB{this, "WB"};

 private:
  void WB_DocumentComplete();
  bool& Pool_Page_Loaded_;
};

}  // namespace common
