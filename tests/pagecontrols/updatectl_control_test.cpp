// updatectl.ocx as the page host sees it: registered under its class name, created through
// HKEY_CLASSES_ROOT, its members by name, its object-safety answers and what its sample
// members show.

#include <gtest/gtest.h>

#include "finder_fixture.h"
#include "forms/dialogs.h"
#include "objhost/host.h"

namespace {

using objhost::Args;
using objhost::HRESULT;
using objhost::Kind;
using objhost::Value;

// Members initialize in declaration order and the registered initializer uses machine, so machine
// must stay declared before it.
struct Control_Rig {
  ncutest::TempMachine machine;
  forms::VirtualSession session;
  HRESULT registered = findertest::Install_Control(machine);
  // A failed creation is recorded with EXPECT, because gtest's ASSERT macros need a void function;
  // the caller may then get a null object.
  std::unique_ptr<objhost::Object> make() const {
    std::unique_ptr<objhost::Object> obj;
    EXPECT_EQ(objhost::create_instance("updatectl.tessalyau", obj), objhost::S_OK);
    return obj;
  }
};

// Without hr a failed read goes unnoticed, and the result is whatever the call left in r.
Value Get(objhost::Object& obj, const char* name, HRESULT* hr = nullptr) {
  Args args;
  Value r;
  const HRESULT h = objhost::call_by_name(obj, name, Kind::PropertyGet, args, r);
  if (hr) *hr = h;
  return r;
}

HRESULT Put(objhost::Object& obj, const char* name, Value v) {
  Args args{std::move(v)};
  Value r;
  return objhost::call_by_name(obj, name, Kind::PropertyPut, args, r);
}

// The caller's r is passed straight through, so after a failed call it may still hold an earlier
// result; check the returned HRESULT first.
HRESULT Call(objhost::Object& obj, const char* name, Args args, Value& r) {
  return objhost::call_by_name(obj, name, Kind::Method, args, r);
}

// The prompts come from a log shared through forms::dialogs() that grows until reset, so a test
// expects them in call order since the last reset.
std::vector<std::string> Shown() {
  std::vector<std::string> out;
  for (const auto& b : forms::dialogs().shown()) out.push_back(b.request.prompt);
  return out;
}

TEST(UpdatectlControl, RegisteredAsAControlAndCreatedByItsName) {
  Control_Rig rig;
  ASSERT_EQ(rig.registered, objhost::S_OK);
  EXPECT_EQ(objhost::resolve_clsid("updatectl.tessalyau"), pagecontrols::kTessalyauClsid);
  auto obj = rig.make();
  ASSERT_TRUE(obj);
  ASSERT_NE(obj->as_control(), nullptr);
  EXPECT_EQ(objhost::negotiate_safety(*obj, true), objhost::S_OK);
  std::vector<std::string> names;
  // Only neighbouring repeats are dropped: UpFind, UpFind, Safe gives UpFind, Safe. A name that
  // returned after a different member would be listed twice and fail the comparison.
  for (const auto& m : obj->members())
    if (names.empty() || names.back() != m.name) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"UpFind", "Safe", "UnSafe", "ASafeFunctionToCall", "AnUnSafeFunction",
                                             "User_WebRun_Check", "User_D_S_Start", "OCX_Start"}));
}

TEST(UpdatectlControl, SafetyAnswers) {
  Control_Rig rig;
  ASSERT_EQ(rig.registered, objhost::S_OK);
  struct Case {
    const char* iid;
    uint32_t enabled_in;
    HRESULT get;
    uint32_t enabled_out;
    uint32_t mask, enable;
    HRESULT set;
  };
  // The standard IID of IUnknown, which the control answers with E_NOINTERFACE just as it does an
  // empty id.
  const char* kUnknown = "{00000000-0000-0000-C000-000000000046}";
  // For IDispatch the enabled value is replaced (0x10 becomes 1); for the persist interfaces bit 2
  // is added to what came in (4 becomes 6, 1 becomes 3); on E_NOINTERFACE the 7 stays as it was. A
  // set call passes with mask 1 for IDispatch and mask 2 for the persist interfaces, while mask 3
  // fails for both.
  const Case cases[] = {
      {objhost::IID_IDispatch, 0x10, objhost::S_OK, 1, 1, 1, objhost::S_OK},
      {objhost::IID_IDispatch, 0, objhost::S_OK, 1, 3, 3, objhost::E_FAIL},
      {objhost::IID_IDispatch, 0, objhost::S_OK, 1, 1, 0, objhost::E_FAIL},
      {objhost::IID_IPersistPropertyBag, 4, objhost::S_OK, 6, 2, 2, objhost::S_OK},
      {objhost::IID_IPersistStream, 0, objhost::S_OK, 2, 3, 3, objhost::E_FAIL},
      {objhost::IID_IPersistStorage, 1, objhost::S_OK, 3, 2, 3, objhost::S_OK},
      {kUnknown, 7, objhost::E_NOINTERFACE, 7, 1, 1, objhost::E_NOINTERFACE},
      {"", 7, objhost::E_NOINTERFACE, 7, 1, 1, objhost::E_NOINTERFACE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.iid) + " " + std::to_string(c.mask) + "/" + std::to_string(c.enable));
    // Each row gets a new object, since setting options changes how an object answers later calls.
    auto obj = rig.make();
    uint32_t supported = 0, enabled = c.enabled_in;
    EXPECT_EQ(obj->GetInterfaceSafetyOptions(c.iid, supported, enabled), c.get);
    // The supported bits are 3 in every row, even where the call returns E_NOINTERFACE.
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, c.enabled_out);
    EXPECT_EQ(obj->SetInterfaceSafetyOptions(c.iid, c.mask, c.enable), c.set);
  }
}

TEST(UpdatectlControl, MembersBeforeAndAfterTheHostMadeItSafe) {
  Control_Rig rig;
  ASSERT_EQ(rig.registered, objhost::S_OK);
  auto obj = rig.make();
  // The mode goes in through UpFind and reads back through User_D_S_Start; UpFind reads empty.
  EXPECT_EQ(Put(*obj, "UpFind", Value::bstr("D_Start")), objhost::S_OK);
  EXPECT_EQ(Get(*obj, "UpFind"), Value::bstr(""));
  EXPECT_EQ(Get(*obj, "User_D_S_Start"), Value::bstr("D_Start"));
  EXPECT_EQ(Put(*obj, "User_WebRun_Check", Value::bstr("w")), objhost::S_OK);
  EXPECT_EQ(Get(*obj, "User_WebRun_Check"), Value::bstr("w"));
  Value r;
  EXPECT_EQ(Call(*obj, "OCX_Start", {}, r), objhost::S_OK);
  EXPECT_TRUE(Shown().empty());

  // Not yet safe for scripting: the unsafe members answer, with their messages.
  EXPECT_EQ(Put(*obj, "UnSafe", Value::boolean(true)), objhost::S_OK);
  EXPECT_EQ(Get(*obj, "Safe"), Value::boolean(true));
  EXPECT_EQ(Call(*obj, "AnUnSafeFunction", {Value::i4(0)}, r), objhost::S_OK);
  EXPECT_EQ(r, Value::i4(32));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Method Call:: Property Let UnSafe", "Method Call:: Property Get Safe",
                                               "Method Call:: Function AnUnSafeFunction"}));
  // Emptied here so that the last check sees only the messages shown after the switch below.
  forms::dialogs().reset();

  // The switch is per object and the rest of the test depends on it, hence ASSERT.
  ASSERT_EQ(obj->SetInterfaceSafetyOptions(objhost::IID_IDispatch, 1, 1), objhost::S_OK);
  // Starts as S_OK, so the E_FAIL checked below can only have come from the call.
  HRESULT hr = objhost::S_OK;
  Get(*obj, "UnSafe", &hr);
  EXPECT_EQ(hr, objhost::E_FAIL);
  EXPECT_EQ(Put(*obj, "UnSafe", Value::boolean(false)), objhost::E_FAIL);
  EXPECT_EQ(Call(*obj, "AnUnSafeFunction", {Value::i4(0)}, r), objhost::E_FAIL);
  EXPECT_EQ(Call(*obj, "ASafeFunctionToCall", {Value::i4(5)}, r), objhost::S_OK);
  EXPECT_EQ(r, Value::i4(1));
  EXPECT_EQ(Put(*obj, "Safe", Value::boolean(false)), objhost::S_OK);
  // The three refused calls left no message, so a refusal has to come before the member shows
  // anything.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Method Call:: Function ASafeFunctionToCall",
                                               "Method Call:: Property Let Safe"}));
}

}  // namespace

namespace {

// Show gives the control no surface, whatever size its page gave it, and runs the finder in
// the mode its parameter named.
TEST(UpdatectlControl, ShowSizesTheControlToNothingAndRunsTheMode) {
  ncutest::TempMachine machine;
  forms::VirtualSession session;
  common::Center_Ini_Write("autoplay", "inst_path", findertest::kInst);
  common::Center_Ini_Write("userinfo", "dll_ocx", "1");
  common::Center_Ini_Write("userinfo", "netuse", "0");
  // The site and the bag are declared before the control, so they are destroyed after it; the
  // control is handed the site's address.
  findertest::Nav_Site site;
  findertest::Param_Bag bag;
  bag.values["UpFind"] = "Start";
  pagecontrols::tessalyau ctl;
  ctl.SetClientSite(&site);
  // The mode comes from the page's parameter here, not from a property put, and has to be read
  // before Show runs the finder.
  ctl.ReadProperties(bag);
  ctl.Show();
  EXPECT_EQ(ctl.form().Width, 0);
  EXPECT_EQ(ctl.form().Height, 0);
  EXPECT_EQ(ctl.User_D_S_Start, "Start");
  // Comparing the whole vector also proves that the finder navigated exactly once.
  EXPECT_EQ(site.urls, std::vector<std::string>{std::string(findertest::kInst) + "html\\update\\update_menu.htm"});
  ctl.Hide();
  ctl.Terminate();
  EXPECT_FALSE(ctl.form().Loaded());
}

}  // namespace
