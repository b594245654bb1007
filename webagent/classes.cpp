/*
 * Publishes the agent's job functions to scripts as members with fixed dispatch ids. Each
 * constructor fills its object's table through method() and ends with Common_Members, which adds
 * the sample members tied to that object's own safety flags. The member lambdas unpack arguments
 * by position, call a free function with the state from Program_Agent() and store any result;
 * by-reference arguments go through locals that are written back after the call. Since that state
 * is shared, what one object's member leaves there is seen by the next, whichever class it belongs
 * to.
 */
#include "webagent/classes.h"

#include <string>

#include "forms/dialogs.h"
#include "platform/text.h"
#include "webagent/Run.h"
#include "webagent/agent_env.h"
#include "webagent/down_list.h"
#include "webagent/status_jobs.h"

namespace webagent {

using objhost::Args;
using objhost::HRESULT;
using objhost::Param;
using objhost::Value;
using objhost::VarType;

namespace {

// The property ids of Safe and UnSafe, the same in every class.
constexpr int32_t kSafeId = 0x68030001;
constexpr int32_t kUnSafeId = 0x68030000;

constexpr unsigned kRef = Param::kByRef;
constexpr unsigned kOpt = Param::kOptional;

// The persistence interfaces are asked about untrusted data, IDispatch about untrusted callers.
// Both safety methods use this one test, so they agree on which interfaces count.
bool Persistence_Iid(std::string_view iid) {
  return iid == objhost::IID_IPersistStorage || iid == objhost::IID_IPersistStream ||
         iid == objhost::IID_IPersistPropertyBag;
}

// Keeps the low 16 bits of the argument, so 65537 arrives as 1. The index is the parameter's
// position in the list given to method().
int16_t I2(const Args& a, size_t i) { return static_cast<int16_t>(a[i].as_int()); }

// The same parameters for the two setups from a disc or from the hard disk.
std::vector<Param> Setup_Params() {
  // setup_call reads these by position, a[0] to a[8], and writes back a[1] and a[2], the two
  // marked kRef. A parameter added or moved here must be matched there.
  return {{"setup_type", VarType::Bstr},        {"filePath1", VarType::Bstr, kRef},
          {"filepath2", VarType::Bstr, kRef},   {"btn_name", VarType::Bstr, kOpt},
          {"Silent_Par", VarType::Bstr, kOpt},  {"find_str", VarType::Bstr, kOpt},
          {"time_length", VarType::Bstr, kOpt}, {"setup_detect", VarType::Bstr, kOpt},
          {"dev_type", VarType::I2, kOpt}};
}

std::vector<Param> Run_Params() {
  return {{"dn_id", VarType::Bstr, kRef},
          {"dev_type", VarType::Bstr, kRef},
          {"hw_id", VarType::Bstr, kOpt},
          {"setup_detect", VarType::Bstr, kOpt}};
}

}  // namespace

Agent& Program_Agent() {
  // One per program: the agent's members all run on the program's one thread, and the
  // loaded library keeps no thread-local storage.
  static Agent agent;
  return agent;
}

// ---- What the three classes share ----

HRESULT Agent_Object::GetInterfaceSafetyOptions(std::string_view iid, uint32_t& supported, uint32_t& enabled) {
  // Set before the interface is looked at, so it is filled even when the answer is E_NOINTERFACE;
  // enabled is left untouched in that case.
  supported = objhost::INTERFACESAFE_FOR_UNTRUSTED_CALLER | objhost::INTERFACESAFE_FOR_UNTRUSTED_DATA;
  if (iid == objhost::IID_IDispatch) {
    enabled = objhost::INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    return objhost::S_OK;
  }
  if (Persistence_Iid(iid)) {
    enabled = objhost::INTERFACESAFE_FOR_UNTRUSTED_DATA;
    return objhost::S_OK;
  }
  return objhost::E_NOINTERFACE;
}

HRESULT Agent_Object::SetInterfaceSafetyOptions(std::string_view iid, uint32_t mask, uint32_t enabled) {
  // Only bits present in both words count. With the caller flag as 1 and the data flag as 2, mask
  // 3 and enabled 1 give 1, which IDispatch accepts; mask 3 and enabled 3 give 3, which fails, as
  // does a request to clear the flag.
  const uint32_t wanted = mask & enabled;
  if (iid == objhost::IID_IDispatch) {
    if (wanted != objhost::INTERFACESAFE_FOR_UNTRUSTED_CALLER) return objhost::E_FAIL;
    // Common_Members handed the address of this flag to the sample members, so they see the
    // change. Nothing in this class sets it back to false.
    safe_for_scripting_ = true;
    return objhost::S_OK;
  }
  if (Persistence_Iid(iid))
    return wanted == objhost::INTERFACESAFE_FOR_UNTRUSTED_DATA ? objhost::S_OK : objhost::E_FAIL;
  return objhost::E_NOINTERFACE;
}

void Agent_Object::Common_Members(int32_t safe_call_id, int32_t unsafe_call_id) {
  // Passes the addresses of this object's own fields, so the member table must not be used after
  // the object is gone.
  sample_members({kSafeId, kUnSafeId, safe_call_id, unsafe_call_id}, &Safe_, &safe_for_scripting_, 0,
                 [](std::string_view text) { forms::MsgBox(text); });
}

// ---- GetStatus ----

GetStatus::GetStatus() {
  method("GetStatus", 0x60030002, {{"par_type", VarType::I2}, {"silent_option", VarType::I2, kRef | kOpt}}, VarType::I2,
         [](Args& a, Value& r) {
           r = Value::i2(Status_Job(Program_Agent(), I2(a, 0)));
           return objhost::S_OK;
         });
  method("SavePath", 0x60030003, {{"par_type", VarType::I2}}, VarType::Empty, [](Args& a, Value&) {
    Save_Path(Program_Agent(), I2(a, 0));
    return objhost::S_OK;
  });
  method("SaveValue", 0x60030004, {{"p_term", VarType::Bstr}, {"p_val", VarType::Bstr}}, VarType::Empty,
         [](Args& a, Value&) {
           Save_Value(Program_Agent(), a[0].as_text(), a[1].as_text());
           return objhost::S_OK;
         });
  Common_Members(0x60030007, 0x60030008);
}

// ---- Run ----

Run::Run() {
  method("Install_Exe", 0x60030002, {{"dev_type", VarType::I2}, {"detect_val", VarType::Bstr}, {"P_no", VarType::I2}},
         VarType::I2, [](Args& a, Value& r) {
           r = Value::i2(runs::Install_Exe(Program_Agent(), I2(a, 0), a[1].as_text(), I2(a, 2)));
           return objhost::S_OK;
         });
  method("Setup_All", 0x60030003,
         {{"dev_type", VarType::I2, kRef}, {"Setuplist_str", VarType::Bstr, kRef}, {"wheresetup", VarType::I2, kOpt}},
         VarType::Empty, [](Args& a, Value&) {
           // Locals let Setup_All change both values; the caller's variables are updated only
           // after it returns.
           int16_t dev_type = I2(a, 0);
           std::string list = a[1].as_text();
           runs::Setup_All(Program_Agent(), dev_type, list, I2(a, 2));
           a[0] = Value::i2(dev_type);
           a[1] = Value::bstr(list);
           return objhost::S_OK;
         });
  method("Run", 0x60030004, Run_Params(), VarType::Empty, [](Args& a, Value&) {
    std::string dn_id = a[0].as_text(), dev_type = a[1].as_text();
    runs::Run(Program_Agent(), dn_id, dev_type, a[2].as_text(), a[3].as_text());
    a[0] = Value::bstr(dn_id);
    a[1] = Value::bstr(dev_type);
    return objhost::S_OK;
  });
  method("RunFromNetwork", 0x60030005, Run_Params(), VarType::I2, [](Args& a, Value& r) {
    std::string dn_id = a[0].as_text(), dev_type = a[1].as_text();
    r = Value::i2(runs::RunFromNetwork(Program_Agent(), dn_id, dev_type, a[2].as_text(), a[3].as_text()));
    a[0] = Value::bstr(dn_id);
    a[1] = Value::bstr(dev_type);
    return objhost::S_OK;
  });
  method("Run1", 0x60030006, {{"fname", VarType::Bstr, kRef}}, VarType::Empty, [](Args& a, Value&) {
    std::string fname = a[0].as_text();
    runs::Run1(Program_Agent(), fname);
    a[0] = Value::bstr(fname);
    return objhost::S_OK;
  });
  method("shellexe", 0x60030007, {{"run_type", VarType::I2, kRef}}, VarType::Empty, [](Args& a, Value&) {
    int16_t run_type = I2(a, 0);
    runs::shellexe(Program_Agent(), run_type);
    a[0] = Value::i2(run_type);
    return objhost::S_OK;
  });
  using Setup_Fn = void (*)(Agent&, const std::string&, std::string&, std::string&, const std::string&,
                            const std::string&, const std::string&, const std::string&, const std::string&, int16_t);
  // fn is captured by value, so the stored lambda stays valid after the constructor has returned;
  // one wrapper serves both setups because they share the Setup_Fn signature.
  auto setup_call = [](Setup_Fn fn) {
    return [fn](Args& a, Value&) {
      std::string path1 = a[1].as_text(), path2 = a[2].as_text();
      fn(Program_Agent(), a[0].as_text(), path1, path2, a[3].as_text(), a[4].as_text(), a[5].as_text(), a[6].as_text(),
         a[7].as_text(), I2(a, 8));
      a[1] = Value::bstr(path1);
      a[2] = Value::bstr(path2);
      return objhost::S_OK;
    };
  };
  method("Run_fromCD", 0x60030008, Setup_Params(), VarType::Empty, setup_call(&runs::Run_fromCD));
  method("Run_fromWin", 0x60030009, Setup_Params(), VarType::Empty, setup_call(&runs::Run_fromWin));
  Common_Members(0x6003000c, 0x6003000d);
}

// ---- Down ----

namespace {

// The folders and the install folder the download list lives in.
void Down_Paths_Load(Agent& a) { Inst_Paths_Load(a); }

}  // namespace

Down::Down() {
  method("DOWNLOAD_FILE", 0x60030002, {{"id", VarType::Bstr}, {"fname", VarType::Bstr}, {"fsize", VarType::I4}},
         VarType::Empty, [](Args&, Value&) { return objhost::S_OK; });
  method("Check_Select", 0x60030003, {{"id", VarType::Bstr}, {"sw", VarType::I2}}, VarType::Empty, [](Args& a, Value&) {
    // A blank id is answered with success before any path is loaded or list file touched.
    if (plat::trim(a[0].as_text(), " ").empty()) return objhost::S_OK;
    Agent& agent = Program_Agent();
    // Has to come first: Down_Select_Mark builds its file paths from the agent's inst_dir.
    Down_Paths_Load(agent);
    Down_Select_Mark(agent, a[0].as_text(), I2(a, 1));
    return objhost::S_OK;
  });
  method("Make_DownList", 0x60030004, {}, VarType::Empty, [](Args&, Value&) {
    Agent& agent = Program_Agent();
    Down_Paths_Load(agent);
    Make_DownList(agent);
    return objhost::S_OK;
  });
  Common_Members(0x60030007, 0x60030008);
}

}  // namespace webagent
