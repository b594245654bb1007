// updatectl.ocx: the page library of the update finder. It registers its one class under
// HKEY_CLASSES_ROOT (regsvr32 at install) and makes it for the pages that create it.

#include "objhost/server.h"
#include "pagecontrols/updatectl/tessalyau.h"

namespace {

const objhost::ClassEntry kClasses[] = {
    {pagecontrols::kTessalyauClsid, pagecontrols::kTessalyauProgId, "Update finder", true,
     []() -> objhost::Object* { return new pagecontrols::tessalyau; }},
};

}  // namespace

OBJHOST_SERVER(kClasses)
