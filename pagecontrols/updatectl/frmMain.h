#pragma once
// The finder's hidden window: it holds the transfer control of the server test and of the
// catalogue fetch. It is never shown; closing it cancels a transfer still running.

#include "forms/form.h"
#include "platform/net.h"

namespace pagecontrols {

class frmMain : public forms::Form {
 public:
  frmMain();

  plat::InetTransfer Inet1;

 protected:
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
};

}  // namespace pagecontrols
