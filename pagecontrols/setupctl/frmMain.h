#pragma once
// The control's hidden window: it holds the transfer control of the server test and is never
// shown.

#include "forms/forms.h"
#include "platform/net.h"

namespace pagecontrols {

class frmMain : public forms::Form {
 public:
  frmMain() : Form("frmMain") {}
  plat::InetTransfer Inet1;

 protected:
  // A transfer still open is cancelled; a failure there is passed over.
  void Form_QueryUnload(int&, int) override { Inet1.cancel(); }
};

}  // namespace pagecontrols
