// webagent.dll: the page library of the web agent's classes.

#include "objhost/server.h"
#include "webagent/classes.h"

namespace {

// Each entry ties a class identifier to its names and a factory. The factory returns a new object
// on every call, yet all of them work on the one Program_Agent state.
const objhost::ClassEntry kClasses[] = {
    {webagent::kGetStatusClsid, "webagent.GetStatus", "GetStatus", false,
     []() -> objhost::Object* { return new webagent::GetStatus; }},
    {webagent::kRunClsid, "webagent.Run", "Run", false, []() -> objhost::Object* { return new webagent::Run; }},
    {webagent::kDownClsid, "webagent.Down", "Down", false, []() -> objhost::Object* { return new webagent::Down; }},
};

}  // namespace

OBJHOST_SERVER(kClasses)
