#pragma once
// The web agent's three classes as the pages create them, by class identifier: GetStatus
// (detection and status jobs), Run (setups) and Down (the download page's list). Each has
// one member table with fixed dispatch ids and answers the browser's object-safety
// questions. The classes hold no working state of their own: every member works on the
// program's one agent state, shared by all their objects.

#include <cstdint>
#include <string_view>

#include "objhost/object.h"
#include "webagent/agent.h"

namespace webagent {

// The class identifiers the pages find in norvikmaster.xml (through the registry).
inline constexpr const char* kGetStatusClsid = "{6D0B3E21-54A7-4C19-9E2F-1A8C37B50E01}";
inline constexpr const char* kRunClsid = "{6D0B3E21-54A7-4C19-9E2F-1A8C37B50E02}";
inline constexpr const char* kDownClsid = "{6D0B3E21-54A7-4C19-9E2F-1A8C37B50E03}";

// The agent state of the program (created on first use, kept for the program's life).
Agent& Program_Agent();

// What the three classes share: the sample members Safe, UnSafe, ASafeFunctionToCall and
// AnUnSafeFunction with their message boxes, and the object-safety answers. Once the browser
// has marked an object safe for scripting, the "unsafe" members refuse with E_FAIL.
class Agent_Object : public objhost::Dispatch {
 public:
  objhost::HRESULT GetInterfaceSafetyOptions(std::string_view iid, uint32_t& supported, uint32_t& enabled) override;
  objhost::HRESULT SetInterfaceSafetyOptions(std::string_view iid, uint32_t mask, uint32_t enabled) override;

 protected:
  // Adds the sample members after the class's own, in their slots: Safe and UnSafe at their
  // fixed property ids, the two functions at the ids the class gives.
  void Common_Members(int32_t safe_call_id, int32_t unsafe_call_id);

 private:
  bool Safe_ = false;
  bool safe_for_scripting_ = false;
};

class GetStatus : public Agent_Object {
 public:
  GetStatus();
};

class Run : public Agent_Object {
 public:
  Run();
};

class Down : public Agent_Object {
 public:
  Down();
};

}  // namespace webagent
