// setupctl.ocx: the page library of the list-and-setup control.

#include "objhost/server.h"
#include "pagecontrols/setupctl/tessalyausetup.h"

namespace {

const objhost::ClassEntry kClasses[] = {
    {pagecontrols::kSetupCtlClsid, "setupctl.tessalyausetup", "tessalyausetup", true,
     []() -> objhost::Object* { return new pagecontrols::tessalyausetup; }},
};

}  // namespace

OBJHOST_SERVER(kClasses)
