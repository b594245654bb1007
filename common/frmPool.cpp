#include "common/frmPool.h"

namespace common {

frmPool::frmPool(bool& Pool_Page_Loaded) : Form("frmPool"), Pool_Page_Loaded_(Pool_Page_Loaded) {
  ShowInTaskbar = false;
  // Its page's work is done when the document completes: the page runs headless also where a
  // display shows the other pages.
  WB.set_hidden_page(true);
  WB.DocumentComplete = [this](bool, const std::string&) { WB_DocumentComplete(); };
}

void frmPool::WB_DocumentComplete() {
  Pool_Page_Loaded_ = true;
  Unload();
}

}  // namespace common
