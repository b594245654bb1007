// webagent.dll as the pages meet it: registered by regsvr32 under the three class names,
// created through the object host, each class's member table (dispatch ids, argument kinds,
// results) and the object-safety answers with the sample members' refusals.

#include <gtest/gtest.h>

#include "class_fixture.h"
#include "objhost/registry_text.h"
#include "webagent/classes.h"

namespace {

using agenttest::Class_Rig;
using objhost::Args;
using objhost::HRESULT;
using objhost::Kind;
using objhost::Value;
using objhost::VarType;

// Checks webagent.dll from the outside, through the object host, after Class_Rig has copied the
// library and run regsvr32 on it. The tests follow an object's life: registration, the member
// table, argument conversion in calls by name, then the safety mark that makes the unsafe members
// refuse. Objects from for_page arrive already marked, while those from plain start unmarked, so
// the choice of helper decides which answers a test can expect. Expected tables are built from
// small value types that compare field by field.
constexpr unsigned R = objhost::Param::kByRef;
constexpr unsigned O = objhost::Param::kOptional;

// Flags are compared as a whole, so an in/out argument that loses its optional bit counts as a
// difference.
struct P {
  VarType type;
  unsigned flags;
  bool operator==(const P&) const = default;
};
// Mirrors one member of the host's table in a form that can be written as a literal. The defaulted
// comparison covers the name, kind, id, parameters and result, so a new field here joins the check
// by itself.
struct M {
  std::string name;
  Kind kind;
  int32_t dispid;
  std::vector<P> params;
  VarType result;
  bool operator==(const M&) const = default;
};

// GoogleTest finds this by argument lookup and uses it to print a failed table comparison, so it
// has to stay in the namespace of M. By-reference parameters show as "&" and optional ones as "?".
// The stream goes back to decimal after the id, since the base setting would otherwise stick.
std::ostream& operator<<(std::ostream& os, const M& m) {
  os << m.name
     << (m.kind == Kind::PropertyGet   ? " get"
         : m.kind == Kind::PropertyPut ? " put"
                                       : "")
     << " 0x" << std::hex << m.dispid << std::dec << " (";
  for (const auto& p : m.params)
    os << objhost::type_name(p.type) << (p.flags & R ? "&" : "") << (p.flags & O ? "?" : "") << " ";
  return os << ") -> " << objhost::type_name(m.result);
}

// Keeps the order of members(), which makes the later vector comparison a test of order as well as
// content.
std::vector<M> Table_Of(const objhost::Object& obj) {
  std::vector<M> out;
  for (const auto& mem : obj.members()) {
    M m{mem.name, mem.kind, mem.dispid, {}, mem.result};
    for (const auto& p : mem.params) m.params.push_back({p.type, p.flags});
    out.push_back(m);
  }
  return out;
}

// The six members the three classes share. The ids of the two functions are parameters because
// they depend on how many methods the class has of its own, while the property ids are fixed. A
// property's get and put share one id and differ in kind.
std::vector<M> Common(int32_t safe_call, int32_t unsafe_call) {
  return {{"Safe", Kind::PropertyGet, 0x68030001, {}, VarType::Bool},
          {"Safe", Kind::PropertyPut, 0x68030001, {{VarType::Bool, 0}}, VarType::Empty},
          {"UnSafe", Kind::PropertyGet, 0x68030000, {}, VarType::Bool},
          {"UnSafe", Kind::PropertyPut, 0x68030000, {{VarType::Bool, 0}}, VarType::Empty},
          {"ASafeFunctionToCall", Kind::Method, safe_call, {{VarType::I4, 0}}, VarType::I4},
          {"AnUnSafeFunction", Kind::Method, unsafe_call, {{VarType::I4, 0}}, VarType::I4}};
}

// Puts the class's own methods first, the order in which the tables are compared. The first list
// is taken by value, so it can be extended and returned without touching the caller's.
std::vector<M> With(std::vector<M> own, const std::vector<M>& common) {
  own.insert(own.end(), common.begin(), common.end());
  return own;
}

const VarType I2 = VarType::I2, I4 = VarType::I4, S = VarType::Bstr, None = VarType::Empty;

TEST(AgentClasses, RegisteredByRegsvr32UnderTheirNames) {
  Class_Rig rig;
  ASSERT_EQ(rig.regsvr_exit, 0);
  const std::pair<const char*, const char*> names[] = {{"webagent.GetStatus", webagent::kGetStatusClsid},
                                                       {"webagent.Run", webagent::kRunClsid},
                                                       {"webagent.Down", webagent::kDownClsid}};
  for (const auto& [progid, clsid] : names) {
    SCOPED_TRACE(progid);
    EXPECT_EQ(objhost::resolve_clsid(progid), clsid);
    EXPECT_EQ(objhost::hkcr_read(std::string(progid) + "\\Clsid", ""), clsid);
    EXPECT_EQ(objhost::hkcr_read(std::string("CLSID\\") + clsid + "\\InprocServer32", ""), agenttest::kDll);
    // Not a control: no Control key, and the page gets a plain object.
    EXPECT_FALSE(objhost::hkcr_read(std::string("CLSID\\") + clsid + "\\Control", "").has_value());
    // Created by class id here, whereas the other tests pass the class name.
    auto obj = Class_Rig::for_page(clsid);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->as_control(), nullptr);
  }
}

TEST(AgentClasses, MemberTablesInSlotOrder) {
  Class_Rig rig;
  ASSERT_EQ(rig.regsvr_exit, 0);
  // Shared by Run_fromCD and Run_fromWin: three required arguments, the second and third in/out,
  // then six that may be left out.
  const std::vector<P> setup_params = {{S, 0}, {S, R}, {S, R}, {S, O}, {S, O}, {S, O}, {S, O}, {S, O}, {I2, O}};
  const std::vector<P> run_params = {{S, R}, {S, R}, {S, O}, {S, O}};
  // The shared functions' ids start three above the class's last own id: GetStatus ends at
  // 0x60030004 and continues at 0x60030007, Run ends at 0x60030009 and continues at 0x6003000c.
  // Adding a method to a class therefore means revisiting the numbers passed to Common.
  const std::pair<const char*, std::vector<M>> classes[] = {
      {"webagent.GetStatus", With({{"GetStatus", Kind::Method, 0x60030002, {{I2, 0}, {I2, R | O}}, I2},
                                   {"SavePath", Kind::Method, 0x60030003, {{I2, 0}}, None},
                                   {"SaveValue", Kind::Method, 0x60030004, {{S, 0}, {S, 0}}, None}},
                                  Common(0x60030007, 0x60030008))},
      {"webagent.Run", With({{"Install_Exe", Kind::Method, 0x60030002, {{I2, 0}, {S, 0}, {I2, 0}}, I2},
                             {"Setup_All", Kind::Method, 0x60030003, {{I2, R}, {S, R}, {I2, O}}, None},
                             {"Run", Kind::Method, 0x60030004, run_params, None},
                             {"RunFromNetwork", Kind::Method, 0x60030005, run_params, I2},
                             {"Run1", Kind::Method, 0x60030006, {{S, R}}, None},
                             {"shellexe", Kind::Method, 0x60030007, {{I2, R}}, None},
                             {"Run_fromCD", Kind::Method, 0x60030008, setup_params, None},
                             {"Run_fromWin", Kind::Method, 0x60030009, setup_params, None}},
                            Common(0x6003000c, 0x6003000d))},
      {"webagent.Down", With({{"DOWNLOAD_FILE", Kind::Method, 0x60030002, {{S, 0}, {S, 0}, {I4, 0}}, None},
                              {"Check_Select", Kind::Method, 0x60030003, {{S, 0}, {I2, 0}}, None},
                              {"Make_DownList", Kind::Method, 0x60030004, {}, None}},
                             Common(0x60030007, 0x60030008))},
  };
  for (const auto& [progid, table] : classes) {
    SCOPED_TRACE(progid);
    auto obj = Class_Rig::for_page(progid);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Table_Of(*obj), table);
  }
}

// A page's call fills left-out optional arguments and hands the in/out ones back in the
// member's own types.
TEST(AgentClasses, InOutArgumentsComeBackInTheirTypes) {
  Class_Rig rig;
  auto run = Class_Rig::for_page("webagent.Run");
  ASSERT_NE(run, nullptr);
  Args setup_all = {Value::bstr("2"), Value::i4(7)};
  EXPECT_EQ(Class_Rig::call(*run, "Setup_All", setup_all), objhost::S_OK);
  // The text "2" comes back as the 16-bit number 2, and the number 7 as the text "7". The optional
  // third argument was left out and the list does not grow to hold it.
  EXPECT_EQ(setup_all, (Args{Value::i2(2), Value::bstr("7")}));
  // The first argument is passed by value and returns unchanged; the third goes in as the number 3
  // and comes back as text.
  Args cd = {Value::bstr("1"), Value::bstr("a.exe"), Value::i2(3)};
  EXPECT_EQ(Class_Rig::call(*run, "Run_fromWin", cd), objhost::S_OK);
  // The hard-disk run puts [hdd] path (empty here) in place of the caller's folder.
  EXPECT_EQ(cd, (Args{Value::bstr("1"), Value::bstr(""), Value::bstr("3")}));
  // The second parameter of Run_fromCD is by reference but not optional, so one argument is too
  // few.
  Args too_few = {Value::bstr("1")};
  EXPECT_EQ(Class_Rig::call(*run, "Run_fromCD", too_few), objhost::DISP_E_PARAMNOTOPTIONAL);
  // shellexe takes a 16-bit integer, whose largest value is 32767.
  Args overflow = {Value::i4(70000)};
  EXPECT_EQ(Class_Rig::call(*run, "shellexe", overflow), objhost::DISP_E_OVERFLOW);
}

TEST(AgentClasses, ObjectSafetyAnswers) {
  Class_Rig rig;
  ASSERT_EQ(rig.regsvr_exit, 0);
  struct Get_Case {
    const char* iid;
    HRESULT hr;
    uint32_t enabled;  // starting from 0x40
  };
  const Get_Case gets[] = {
      {objhost::IID_IDispatch, objhost::S_OK, 1},
      {objhost::IID_IPersistStorage, objhost::S_OK, 2},
      {objhost::IID_IPersistStream, objhost::S_OK, 2},
      {objhost::IID_IPersistPropertyBag, objhost::S_OK, 2},
      {"{00000000-0000-0000-C000-000000000046}", objhost::E_NOINTERFACE, 0x40},
      // Compared as upper-case text: a lower-case form is another interface.
      {"{37d84f60-42cb-11ce-8135-00aa004bb851}", objhost::E_NOINTERFACE, 0x40},
  };
  struct Set_Case {
    const char* iid;
    uint32_t mask, enabled;
    HRESULT hr;
  };
  // What counts is mask AND enabled, which has to be exactly 1 for IDispatch and exactly 2 for the
  // stream and storage interfaces. So 3/2 gives 2 and passes for the stream, while 1/3 gives 1 and
  // passes for IDispatch. That last row is the one that marks the object and must stay last,
  // because the loop below expects the unsafe function to answer before each request.
  const Set_Case sets[] = {
      {objhost::IID_IDispatch, 3, 3, objhost::E_FAIL},  // the AND is 3, not 1
      {objhost::IID_IDispatch, 2, 2, objhost::E_FAIL},
      {objhost::IID_IDispatch, 0, 0, objhost::E_FAIL},
      {objhost::IID_IPersistStream, 3, 2, objhost::S_OK},
      {objhost::IID_IPersistStorage, 2, 2, objhost::S_OK},
      {objhost::IID_IPersistPropertyBag, 1, 1, objhost::E_FAIL},
      {objhost::IID_IPersistPropertyBag, 3, 3, objhost::E_FAIL},
      {"{00000000-0000-0000-C000-000000000046}", 1, 1, objhost::E_NOINTERFACE},
      {objhost::IID_IDispatch, 1, 3, objhost::S_OK},
  };
  for (const char* progid : {"webagent.GetStatus", "webagent.Run", "webagent.Down"}) {
    SCOPED_TRACE(progid);
    // Has to be the helper without negotiation: an object from for_page would be marked before the
    // first row.
    auto obj = Class_Rig::plain(progid);
    ASSERT_NE(obj, nullptr);
    for (const auto& c : gets) {
      SCOPED_TRACE(c.iid);
      // The odd starting value shows whether the call wrote to enabled. A refused interface leaves
      // 0x40 in place, yet supported is filled in even then.
      uint32_t supported = 0, enabled = 0x40;
      EXPECT_EQ(obj->GetInterfaceSafetyOptions(c.iid, supported, enabled), c.hr);
      EXPECT_EQ(supported, 3u);
      EXPECT_EQ(enabled, c.enabled);
    }
    // Until the object is marked safe, the unsafe members answer; the failed Set calls above
    // the last one leave it unmarked.
    for (const auto& c : sets) {
      SCOPED_TRACE(std::string(c.iid) + " " + std::to_string(c.mask) + "/" + std::to_string(c.enabled));
      Value r;
      // Called before the request of its own row, so it checks the mark as the earlier rows left
      // it. The accepted stream and storage requests do not set it either.
      EXPECT_EQ(Class_Rig::call(*obj, "AnUnSafeFunction", {Value::i4(0)}, &r), objhost::S_OK);
      EXPECT_EQ(r, Value::i4(32));
      EXPECT_EQ(obj->SetInterfaceSafetyOptions(c.iid, c.mask, c.enabled), c.hr);
    }
    // Marked safe now, and a later refused request does not clear the mark: the unsafe
    // members refuse, the safe ones still answer.
    EXPECT_EQ(obj->SetInterfaceSafetyOptions(objhost::IID_IDispatch, 3, 3), objhost::E_FAIL);
    Value r;
    EXPECT_EQ(Class_Rig::call(*obj, "AnUnSafeFunction", {Value::i4(0)}, &r), objhost::E_FAIL);
    EXPECT_EQ(Class_Rig::call(*obj, "UnSafe", {}, &r, Kind::PropertyGet), objhost::E_FAIL);
    EXPECT_EQ(Class_Rig::call(*obj, "UnSafe", {Value::boolean(true)}, nullptr, Kind::PropertyPut), objhost::E_FAIL);
    EXPECT_EQ(Class_Rig::call(*obj, "ASafeFunctionToCall", {Value::i4(9)}, &r), objhost::S_OK);
    EXPECT_EQ(r, Value::i4(1));
    // Also proves that the refused put of UnSafe changed nothing, since both names read the same
    // value and it is still false.
    EXPECT_EQ(Class_Rig::call(*obj, "Safe", {}, &r, Kind::PropertyGet), objhost::S_OK);
    EXPECT_EQ(r, Value::boolean(false));
  }
}

// The sample members' message boxes, in order, and the one value behind Safe and UnSafe.
TEST(AgentClasses, SampleMembersShowTheirBoxes) {
  Class_Rig rig;
  for (const char* progid : {"webagent.GetStatus", "webagent.Run", "webagent.Down"}) {
    SCOPED_TRACE(progid);
    // The list of shown boxes outlives one object, and the comparison below covers the whole list,
    // so it is emptied for each class.
    forms::dialogs().reset();
    auto obj = Class_Rig::plain(progid);
    ASSERT_NE(obj, nullptr);
    Value r;
    // Written through one name and read through the other, then the reverse with false, so two
    // separate values would fail one of the reads.
    EXPECT_EQ(Class_Rig::call(*obj, "UnSafe", {Value::boolean(true)}, nullptr, Kind::PropertyPut), objhost::S_OK);
    EXPECT_EQ(Class_Rig::call(*obj, "Safe", {}, &r, Kind::PropertyGet), objhost::S_OK);
    EXPECT_EQ(r, Value::boolean(true));
    EXPECT_EQ(Class_Rig::call(*obj, "Safe", {Value::boolean(false)}, nullptr, Kind::PropertyPut), objhost::S_OK);
    EXPECT_EQ(Class_Rig::call(*obj, "UnSafe", {}, &r, Kind::PropertyGet), objhost::S_OK);
    EXPECT_EQ(r, Value::boolean(false));
    EXPECT_EQ(Class_Rig::call(*obj, "ASafeFunctionToCall", {Value::i4(0)}, &r), objhost::S_OK);
    EXPECT_EQ(Class_Rig::call(*obj, "AnUnSafeFunction", {Value::i4(0)}, &r), objhost::S_OK);
    std::vector<std::pair<std::string, int>> shown;
    for (const auto& b : forms::dialogs().shown()) shown.emplace_back(b.request.prompt, b.request.buttons);
    // Six calls give six boxes in call order. A put is announced as "Property Let".
    EXPECT_EQ(shown,
              (std::vector<std::pair<std::string, int>>{{"Method Call:: Property Let UnSafe", forms::vbOKOnly},
                                                        {"Method Call:: Property Get Safe", forms::vbOKOnly},
                                                        {"Method Call:: Property Let Safe", forms::vbOKOnly},
                                                        {"Method Call:: Property Get UnSafe", forms::vbOKOnly},
                                                        {"Method Call:: Function ASafeFunctionToCall", forms::vbOKOnly},
                                                        {"Method Call:: Function AnUnSafeFunction", forms::vbOKOnly}}));
  }
}

// A page gets its objects negotiated: marked safe for scripting, so the unsafe members refuse
// it; a page outside html\ gets none.
TEST(AgentClasses, PagesGetNegotiatedObjectsOnlyBelowTheirFolder) {
  Class_Rig rig;
  auto obj = Class_Rig::for_page("webagent.Down");
  ASSERT_NE(obj, nullptr);
  Value r;
  EXPECT_EQ(Class_Rig::call(*obj, "AnUnSafeFunction", {Value::i4(0)}, &r), objhost::E_FAIL);
  // The mark closes the unsafe members, not the class's own methods. Only the call's result code
  // is checked here.
  EXPECT_EQ(Class_Rig::call(*obj, "DOWNLOAD_FILE", {Value::bstr("x"), Value::bstr("y"), Value::i4(5)}), objhost::S_OK);
  std::unique_ptr<objhost::Object> outside;
  // Calls the host directly because for_page puts the html folder in front of the page name. The
  // pointer must also stay null after the failure.
  EXPECT_TRUE(objhost::FAILED(objhost::create_for_page("C:\\Temp\\evil.htm", "webagent.Run", outside)));
  EXPECT_EQ(outside, nullptr);
}

}  // namespace
