#include "common/frmPool.h"

namespace common {

frmPool::frmPool(bool& Pool_Page_Loaded) : Form("frmPool"), Pool_Page_Loaded_(Pool_Page_Loaded) {
  ShowInTaskbar = false;
  WB.DocumentComplete = [this](bool, const std::string&) { WB_DocumentComplete(); };
}

void frmPool::WB_DocumentComplete() {
  Pool_Page_Loaded_ = true;
  Unload();
}

}  // namespace common
