// The object host without pages: values and their coercion, calls by name with optional and
// by-reference arguments, registration (in-process and through regsvr32), creation through
// HKEY_CLASSES_ROOT, the safety negotiation, the site lock, and the shared message loop.

#include <gtest/gtest.h>

#include <memory>

#include "forms/forms.h"
#include "objhost/host.h"
#include "objhost/object.h"
#include "objhost/registry_text.h"
#include "page_host.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace {

using namespace objhost;
using pagetest::PageHost;

// Each row converts one value and checks both the code and the output. An empty value becomes the
// target's zero value (0, "" or False), whereas an empty string is no number and gives a type
// mismatch. True is -1 as a number, yet a non-zero number such as 7 reads back as True. Halves
// round to the even neighbour: "2.5" gives 2 and "3.5" gives 4.
TEST(ObjhostValue, CoercionTable) {
  struct Case {
    Value in;
    VarType to;
    HRESULT hr;
    Value out;
  };
  const Case cases[] = {
      {Value(), VarType::I2, S_OK, Value::i2(0)},
      {Value(), VarType::Bstr, S_OK, Value::bstr("")},
      {Value(), VarType::Bool, S_OK, Value::boolean(false)},
      {Value::boolean(true), VarType::I4, S_OK, Value::i4(-1)},
      {Value::boolean(false), VarType::Bstr, S_OK, Value::bstr("False")},
      {Value::boolean(true), VarType::Bstr, S_OK, Value::bstr("True")},
      {Value::i4(32767), VarType::I2, S_OK, Value::i2(32767)},
      {Value::i4(32768), VarType::I2, DISP_E_OVERFLOW, {}},
      {Value::i4(-32769), VarType::I2, DISP_E_OVERFLOW, {}},
      {Value::i4(7), VarType::Bool, S_OK, Value::boolean(true)},
      {Value::i4(0), VarType::Bool, S_OK, Value::boolean(false)},
      {Value::i2(-5), VarType::Bstr, S_OK, Value::bstr("-5")},
      {Value::bstr(" 42 "), VarType::I4, S_OK, Value::i4(42)},
      {Value::bstr("-12"), VarType::I2, S_OK, Value::i2(-12)},
      {Value::bstr("2.5"), VarType::I2, S_OK, Value::i2(2)},  // half to even
      {Value::bstr("3.5"), VarType::I4, S_OK, Value::i4(4)},
      {Value::bstr("2147483648"), VarType::I4, DISP_E_OVERFLOW, {}},
      {Value::bstr("12abc"), VarType::I4, DISP_E_TYPEMISMATCH, {}},
      {Value::bstr(""), VarType::I2, DISP_E_TYPEMISMATCH, {}},
      {Value::bstr("true"), VarType::Bool, S_OK, Value::boolean(true)},
      {Value::bstr("FALSE"), VarType::Bool, S_OK, Value::boolean(false)},
      {Value::bstr("0"), VarType::Bool, S_OK, Value::boolean(false)},
      {Value::bstr("yes"), VarType::Bool, DISP_E_TYPEMISMATCH, {}},
      {Value::bstr("text"), VarType::Bstr, S_OK, Value::bstr("text")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.debug_text() + " -> " + type_name(c.to));
    // The marker shows that a failed conversion leaves its output alone: 32768 to I2 overflows,
    // and out must still read "untouched" afterwards.
    Value out = Value::bstr("untouched");
    EXPECT_EQ(coerce(c.in, c.to, out), c.hr);
    EXPECT_EQ(out, c.hr == S_OK ? c.out : Value::bstr("untouched"));
  }
}

// Follows one registration through its life: the keys after registering, their removal, and a
// refused attempt to register again. The steps build on each other, so their order matters.
TEST(ObjhostRegistration, WritesAndRemovesTheClassKeys) {
  PageHost host;
  // PageHost registers the library in its constructor and keeps the result. The key checks below
  // mean nothing if that failed, hence the assertion.
  ASSERT_EQ(host.registered, S_OK);
  EXPECT_EQ(hkcr_read("pagefixture.Args\\CLSID", ""), std::string(pagetest::kArgsClsid));
  const std::string key = std::string("CLSID\\") + pagetest::kNavClsid;
  EXPECT_EQ(hkcr_read(key + "\\InprocServer32", ""), std::string(pagetest::kFixture));
  EXPECT_EQ(hkcr_read(key + "\\InprocServer32", "ThreadingModel"), std::string("Apartment"));
  EXPECT_EQ(hkcr_read(key + "\\ProgID", ""), std::string("pagefixture.Nav"));
  // The Control key is tested for presence alone, not for its value. Nav has it and Args does not,
  // which shows that the key is written per class and not for the whole library.
  EXPECT_TRUE(hkcr_read(key + "\\Control", ""));
  EXPECT_FALSE(hkcr_read(std::string("CLSID\\") + pagetest::kArgsClsid + "\\Control", ""));
  // The program name is registered as "pagefixture.Args"; looking it up in capitals shows that
  // case is ignored.
  EXPECT_EQ(resolve_clsid("PAGEFIXTURE.ARGS"), pagetest::kArgsClsid);

  EXPECT_EQ(pagetest::call_registration(host.machine, "DllUnregisterServer"), S_OK);
  // An empty export means that the whole key is gone, not just its default value. The export reads
  // HKEY_LOCAL_MACHINE\SOFTWARE\Classes, the machine-wide store behind HKEY_CLASSES_ROOT.
  EXPECT_EQ(plat::reg_export("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\pagefixture.Args"), "");
  EXPECT_EQ(plat::reg_export(std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\") + pagetest::kNavClsid), "");
  EXPECT_EQ(resolve_clsid("pagefixture.Args"), "");

  // A standard user may not change HKEY_CLASSES_ROOT.
  host.machine.set_fact("user", "admin", "0");
  EXPECT_EQ(pagetest::call_registration(host.machine, "DllRegisterServer"), SELFREG_E_CLASS);
  // The refused registration must also leave no name behind that still resolves.
  EXPECT_EQ(resolve_clsid("pagefixture.Args"), "");
}

// Runs regsvr32 as a real child process and checks its exit code, its log entry and the registry
// it leaves. No PageHost is used here because its constructor would register the class beforehand,
// and the first case needs to start unregistered.
TEST(ObjhostRegistration, Regsvr32ExitCodesAndLog) {
  ncutest::TempMachine m;
  ncutest::ProcessReaper reaper;
  pagetest::install_fixture(m);
  const std::string regsvr = "C:\\WINDOWS\\system32\\regsvr32.exe";
  ncutest::install_program(m, "regsvr32", regsvr);
  ncutest::install_program(m, "hwinstall.dll", "C:\\Program Files\\Norvik\\update\\hwinstall.dll");
  struct Case {
    const char* args;
    bool standard_user;
    bool elevated;  // started as an administrator
    int exit_code;
    bool registered_after;
  };
  // The cases share one machine, so registered_after depends on the rows before it. Row 1 is
  // refused and registers nothing, row 2 registers, row 3 removes the class, and row 4 registers
  // it again with /s placed after the path. The last three rows fail with codes 3, 4 and 1 and
  // must leave row 4's registration in place.
  const Case cases[] = {
      {"/s \"C:\\Program Files\\Norvik\\update\\pagefixture.dll\"", true, false, 5, false},
      {"/s \"C:\\Program Files\\Norvik\\update\\pagefixture.dll\"", true, true, 0, true},
      {"/u /s \"C:\\Program Files\\Norvik\\update\\pagefixture.dll\"", false, false, 0, false},
      {"\"C:\\Program Files\\Norvik\\update\\pagefixture.dll\" /s", false, false, 0, true},
      {"/s C:\\nothing\\here.dll", false, false, 3, true},
      {"/s \"C:\\Program Files\\Norvik\\update\\hwinstall.dll\"", false, false, 4, true},
      {"/s", false, false, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    m.set_fact("user", "admin", c.standard_user ? "0" : "1");
    // The child inherits this variable, so it has to be set before the start. It is removed
    // straight afterwards, before any assertion can end the test, so that later processes do not
    // start elevated.
    if (c.elevated) ::setenv("NCU_ELEVATED", "1", 1);
    plat::Process p = plat::start_process("\"" + regsvr + "\" " + c.args, 0);
    ::unsetenv("NCU_ELEVATED");
    ASSERT_TRUE(p.valid());
    // The process is handed over before the wait, so its id is already recorded if the wait fails
    // and ends the test.
    reaper.add(p.pid());
    // 259 is the code Windows reports while a process is still running, so any other value means
    // that it has ended.
    ASSERT_TRUE(ncutest::wait_until([&] { return p.exit_code() != 259; }));
    EXPECT_EQ(p.exit_code(), c.exit_code);
    // The child wrote the registry and this process reads it, so the check also shows that both
    // work on the same store.
    EXPECT_EQ(!resolve_clsid("pagefixture.Args").empty(), c.registered_after);
    const auto logged = ncutest::events_of("regsvr32");
    ASSERT_FALSE(logged.empty());
    // The log grows from case to case; its last entry belongs to the process that has just ended.
    EXPECT_EQ(plat::event_field(logged.back(), "exit"), std::to_string(c.exit_code));
  }
  EXPECT_TRUE(ncutest::events_of("msgbox").empty());  // /s: no message box
}

// Separates two kinds of failure: a name that leads to no class gives REGDB_E_CLASSNOTREG, while a
// registered class whose library cannot be loaded gives CO_E_ERRORINDLL.
TEST(ObjhostCreation, ByNameOrIdentifierThroughTheRegistry) {
  PageHost host;
  // Makes the folder C:\gone exist, so that the library file is the one thing absent when
  // missing.Lib is created.
  host.machine.write("C:\\gone\\x.txt", "");
  ASSERT_TRUE(hkcr_write("missing.Lib\\CLSID", "", "{00000000-0000-0000-0000-00000000000A}"));
  ASSERT_TRUE(hkcr_write("CLSID\\{00000000-0000-0000-0000-00000000000A}\\InprocServer32", "", "C:\\gone\\missing.dll"));
  struct Case {
    const char* name;
    HRESULT hr;
  };
  // The accepted spellings are a program name in any case, an identifier in braces, and "clsid:"
  // followed by the bare identifier. The identifier ending in FF is well formed but unregistered,
  // so it fails just like an unknown name.
  const Case cases[] = {
      {"pagefixture.Args", S_OK},
      {"PageFixture.args", S_OK},
      {"{5e0c1a10-7b1e-4c55-9d61-0a1f00000001}", S_OK},
      {"clsid:5E0C1A10-7B1E-4C55-9D61-0A1F00000002", S_OK},
      {"pagefixture.Nothing", REGDB_E_CLASSNOTREG},
      {"{5E0C1A10-7B1E-4C55-9D61-0A1F000000FF}", REGDB_E_CLASSNOTREG},
      {"", REGDB_E_CLASSNOTREG},
      {"missing.Lib", CO_E_ERRORINDLL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Object> obj;
    EXPECT_EQ(create_instance(c.name, obj), c.hr);
    EXPECT_EQ(obj != nullptr, c.hr == S_OK);
  }
}

// A registration is followed to its library only when the library's real file lies inside
// the machine's drives: a link in the install folder that leads out of the machine is never
// loaded, so its constructors never run. Each case registers the fixture's class with a
// fresh copy of the fixture (a file the process never loaded), whose loading leaves a trace.
TEST(ObjhostCreation, OnlyLibrariesInsideTheMachineAreLoaded) {
  namespace fs = std::filesystem;
  PageHost host;
  host.page("a.htm", "<html/>");
  const std::string page = std::string(pagetest::kHtml) + "a.htm";
  const fs::path outside = host.machine.root() / "outside";  // beside the drives, not in them
  fs::create_directories(host.machine.host("C:\\elsewhere"));
  struct Case {
    const char* name;
    fs::path real;     // the fresh copy of the library
    const char* link;  // the Windows path of a link to it ("" to register the copy itself)
    bool folder_link;  // the link is the folder that holds the registered file
    HRESULT hr;
  };
  // The third row is a link as well, yet it succeeds: what counts is where the real file lies, not
  // whether a link leads there. The second row puts the link one level up, so a check of the file
  // name alone would not notice it.
  const Case cases[] = {
      {"a link to a library outside", outside / "out1.dll", "C:\\Program Files\\Norvik\\update\\evil.dll", false,
       CO_E_ERRORINDLL},
      {"a folder link leading outside", outside / "sub" / "out2.dll", "C:\\Program Files\\Norvik\\update\\ext", true,
       CO_E_ERRORINDLL},
      {"a link to a library elsewhere in the machine", host.machine.host("C:\\elsewhere\\in1.dll"),
       "C:\\Program Files\\Norvik\\update\\good.dll", false, S_OK},
      {"a library in the install folder", host.machine.host("C:\\Program Files\\Norvik\\update\\in2.dll"), "", false,
       S_OK},
  };
  const std::string clsid = pagetest::kArgsClsid;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(c.real.parent_path());
    fs::copy_file(ncutest::bin_path("pagefixture.dll"), c.real, fs::copy_options::overwrite_existing);
    std::string registered = c.link;
    if (c.folder_link) {
      fs::create_directory_symlink(c.real.parent_path(), host.machine.host(c.link));
      registered += "\\" + c.real.filename().string();
    } else if (!registered.empty()) {
      fs::create_symlink(c.real, host.machine.host(c.link));
    } else {
      // Without a link, the copy's host path is turned back into the Windows path that the
      // registry holds.
      registered = plat::win_path_of(c.real);
    }
    // Refusals of earlier cases stay in the log under the same class, so the count before the call
    // is what shows whether this case added one.
    const size_t refused_before = ncutest::events_of("objhost", "class", clsid).size();
    // Replaces the path that PageHost registered for this class, so the creation below follows
    // this case's file.
    ASSERT_TRUE(hkcr_write("CLSID\\" + clsid + "\\InprocServer32", "", registered));
    std::unique_ptr<Object> obj;
    EXPECT_EQ(create_for_page(page, clsid, obj), c.hr);
    EXPECT_EQ(obj != nullptr, c.hr == S_OK);
    std::vector<std::string> loaded;
    for (const auto& e : ncutest::events_of("fixture_library"))
      if (fs::equivalent(plat::event_field(e, "file"), c.real)) loaded.push_back(plat::event_field(e, "action"));
    // Comparing the whole list proves two things: an accepted library was loaded exactly once, and
    // a refused one was never opened, since loading it would already have left the trace.
    // fs::equivalent compares the files themselves, so a path through a link matches its target.
    EXPECT_EQ(loaded, c.hr == S_OK ? std::vector<std::string>{"loaded"} : std::vector<std::string>{});
    const auto refused = ncutest::events_of("objhost", "class", clsid);
    ASSERT_EQ(refused.size(), refused_before + (c.hr == S_OK ? 0 : 1));
    if (c.hr != S_OK) {
      EXPECT_EQ(plat::event_field(refused.back(), "reason"), "library outside the machine");
    }
  }
}

// The page is an allowed one in all three cases, so the outcome depends on the class alone. A
// refusal gives E_NOINTERFACE, no object and one log entry with its reason.
TEST(ObjhostCreation, SafetyNegotiationDecidesWhatAPageGets) {
  PageHost host;
  host.page("a.htm", "<html/>");
  const std::string page = std::string(pagetest::kHtml) + "a.htm";
  struct Case {
    const char* cls;
    HRESULT hr;
  };
  const Case cases[] = {
      {"pagefixture.Args", S_OK},             // safe for scripting
      {"pagefixture.Nav", S_OK},              // a control: also safe for initialisation
      {"pagefixture.Unsafe", E_NOINTERFACE},  // no answers at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls);
    std::unique_ptr<Object> obj;
    EXPECT_EQ(create_for_page(page, c.cls, obj), c.hr);
    EXPECT_EQ(obj != nullptr, c.hr == S_OK);
  }
  // The log holds the class as the page named it, here the program name; a search by the
  // identifier would be a different one.
  const auto refused = ncutest::events_of("objhost", "class", "pagefixture.Unsafe");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(plat::event_field(refused[0], "reason"), "not safe");
}

// Covers calls by name: lookup without regard to case, conversion to the parameter's type, omitted
// arguments, and what the caller's arguments hold afterwards.
TEST(ObjhostCall, ByNameWithCoercionOptionalAndByRefArguments) {
  PageHost host;
  std::unique_ptr<Object> obj;
  ASSERT_EQ(create_instance("pagefixture.Args", obj), S_OK);
  struct Case {
    const char* name;
    Kind kind;
    Args args;
    HRESULT hr;
    Value result;
    Args args_after;  // by-reference arguments written back; others as given
    // Zero-based position of the argument that could not be converted, or -1. A missing or surplus
    // argument also leaves -1, because no single argument is to blame.
    int bad_arg;
  };
  // By-value arguments keep the caller's type: TakeI2 returns 12 while its argument stays the
  // string "12". By-reference ones come back in the parameter's type: Bump turns "9" into I2 10
  // and an empty value into "!". Opt shows an omitted argument as "-", and an empty value in the
  // middle counts as omitted. The last two rows belong together: the put stores 77, and the get
  // reads it back as text.
  const Case cases[] = {
      {"TakeI2", Kind::Method, {Value::bstr("12")}, S_OK, Value::i2(12), {Value::bstr("12")}, -1},
      {"takei4", Kind::Method, {Value::boolean(true)}, S_OK, Value::i4(-1), {Value::boolean(true)}, -1},
      {"TakeBool", Kind::Method, {Value::i4(2)}, S_OK, Value::boolean(true), {Value::i4(2)}, -1},
      {"TakeText", Kind::Method, {Value::i4(7)}, S_OK, Value::bstr("7"), {Value::i4(7)}, -1},
      {"TakeI2", Kind::Method, {Value::i4(40000)}, DISP_E_OVERFLOW, {}, {Value::i4(40000)}, 0},
      {"TakeI4", Kind::Method, {Value::bstr("x")}, DISP_E_TYPEMISMATCH, {}, {Value::bstr("x")}, 0},
      {"TakeI4", Kind::Method, {}, DISP_E_PARAMNOTOPTIONAL, {}, {}, -1},
      {"TakeI4",
       Kind::Method,
       {Value::i4(1), Value::i4(2)},
       DISP_E_BADPARAMCOUNT,
       {},
       {Value::i4(1), Value::i4(2)},
       -1},
      {"Bump", Kind::Method, {Value::i4(5), Value::bstr("a")}, S_OK, {}, {Value::i2(6), Value::bstr("a!")}, -1},
      {"Bump", Kind::Method, {Value::bstr("9"), Value()}, S_OK, {}, {Value::i2(10), Value::bstr("!")}, -1},
      {"Opt", Kind::Method, {Value::bstr("a")}, S_OK, Value::bstr("a,-,-"), {Value::bstr("a")}, -1},
      {"Opt",
       Kind::Method,
       {Value::bstr("a"), Value::bstr("5")},
       S_OK,
       Value::bstr("a,I2(5),-"),
       {Value::bstr("a"), Value::bstr("5")},
       -1},
      {"Opt",
       Kind::Method,
       {Value::bstr("a"), Value(), Value::bstr("x")},
       S_OK,
       Value::bstr("a,-,Bstr(\"x\")"),
       {Value::bstr("a"), Value(), Value::bstr("set")},
       -1},
      {"Opt", Kind::Method, {}, DISP_E_PARAMNOTOPTIONAL, {}, {}, -1},
      {"Any", Kind::Method, {Value::i2(3)}, S_OK, Value::bstr("I2(3)"), {Value::i2(3)}, -1},
      {"Fail", Kind::Method, {}, E_FAIL, {}, {}, -1},
      {"FailWith",
       Kind::Method,
       {Value::i4(static_cast<int32_t>(0x80070005u))},
       E_ACCESSDENIED,
       {},
       {Value::i4(static_cast<int32_t>(0x80070005u))},
       -1},
      {"Nope", Kind::Method, {}, DISP_E_UNKNOWNNAME, {}, {}, -1},
      {"Name", Kind::Method, {}, DISP_E_UNKNOWNNAME, {}, {}, -1},  // a property is not a method
      {"Name", Kind::PropertyPut, {Value::i4(77)}, S_OK, {}, {Value::i4(77)}, -1},
      {"NAME", Kind::PropertyGet, {}, S_OK, Value::bstr("77"), {}, -1},
  };
  // One object serves all rows, so a property set in one row is still set in the next. Reordering
  // the rows can change their results.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The call may write into its arguments, so it gets a copy and the table stays as written.
    Args args = c.args;
    Value result = Value::bstr("before");
    int bad = -1;
    EXPECT_EQ(call_by_name(*obj, c.name, c.kind, args, result, &bad), c.hr);
    // The result is compared on success only; what a failed call leaves in it is not fixed here.
    if (c.hr == S_OK) {
      EXPECT_EQ(result, c.result) << result.debug_text();
    }
    // Checked for failed calls too: they must leave the arguments as the caller gave them.
    EXPECT_EQ(args, c.args_after);
    EXPECT_EQ(bad, c.bad_arg);
  }
  // Pins the member's number as well as its name, since callers may use a dispid in place of the
  // name. Adding members in a way that renumbers Bump fails here.
  const Member* m = find_member(*obj, "bump", Kind::Method);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->dispid, 5);
}

// The files written first exist on purpose: a refusal then comes from where the page lies and not
// from a page that is absent.
TEST(ObjhostSiteLock, OnlyPagesBelowThePageRoot) {
  PageHost host;
  host.page("a.htm", "<html/>");
  host.page("sub\\b.htm", "<html/>");
  // This folder's path begins with the same characters as the page root, so a plain prefix
  // comparison without the separator would let it through.
  host.machine.write("C:\\Program Files\\Norvik\\update\\htmlx\\c.htm", "<html/>");
  host.machine.write("C:\\Program Files\\Norvik\\update\\x.htm", "<html/>");
  host.machine.write("D:\\Program Files\\Norvik\\update\\html\\a.htm", "<html/>");
  host.machine.write("C:\\outside\\e.htm", "<html/>");
  std::filesystem::create_symlink(host.machine.host("C:\\outside"),
                                  host.machine.host(std::string(pagetest::kHtml) + "linked"));
  struct Case {
    const char* doc;
    bool allowed;
  };
  // Dots are resolved before the comparison: html\sub\..\a.htm is html\a.htm and passes, while
  // html\sub\..\..\x.htm climbs to update\x.htm and does not. The root folder itself, a relative
  // path and an empty one are refused too.
  const Case cases[] = {
      {"C:\\Program Files\\Norvik\\update\\html\\a.htm", true},
      {"c:\\program files\\NORVIK\\update\\HTML\\a.htm", true},  // case does not matter
      {"C:/Program Files/Norvik/update/html/sub/b.htm", true},
      {"C:\\Program Files\\Norvik\\update\\html\\sub\\..\\a.htm", true},
      {"C:\\Program Files\\Norvik\\update\\html\\..\\x.htm", false},
      {"C:\\Program Files\\Norvik\\update\\html\\sub\\..\\..\\x.htm", false},
      {"C:\\Program Files\\Norvik\\update\\htmlx\\c.htm", false},
      {"C:\\Program Files\\Norvik\\update\\html", false},
      {"D:\\Program Files\\Norvik\\update\\html\\a.htm", false},
      {"C:\\Program Files\\Norvik\\update\\html\\linked\\e.htm", false},  // a link that leads out
      {"C:\\outside\\e.htm", false},
      {"html\\a.htm", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    EXPECT_EQ(page_allowed(c.doc), c.allowed);
    std::unique_ptr<Object> obj;
    // Args is safe for scripting, so creation here succeeds or fails by the page alone and must
    // agree with page_allowed.
    EXPECT_EQ(create_for_page(c.doc, "pagefixture.Args", obj) == S_OK, c.allowed);
  }
  objhost::set_page_root("");
  // The same page was allowed in the first row; with the root taken away it no longer is.
  EXPECT_FALSE(page_allowed("C:\\Program Files\\Norvik\\update\\html\\a.htm"));
}

// The program and the library it loaded share one message loop and clock: the library's wait
// runs the program's timers, on the virtual clock.
TEST(ObjhostSharedRuntime, LibraryWaitRunsTheProgramsTimers) {
  PageHost host;
  std::unique_ptr<Object> obj;
  ASSERT_EQ(create_instance("pagefixture.Args", obj), S_OK);
  forms::Form frm("frmTicks");
  forms::Timer Timer1(&frm, "Timer1");
  int ticks = 0;
  Timer1.Interval = 50;
  Timer1.Tick = [&] { ++ticks; };
  frm.Load();
  // Read after Load, so the difference below measures the wait alone.
  const int64_t start = forms::GetTickCount();
  Args args{Value::i4(200)};
  Value turns;
  ASSERT_EQ(call_by_name(*obj, "Wait", Kind::Method, args, turns), S_OK);
  EXPECT_EQ(forms::GetTickCount() - start, 200);
  // 200 ms in 20 turns means that the loop advances the clock by 10 ms a turn.
  EXPECT_EQ(turns, Value::i4(20));
  // Ticks fall at 50, 100, 150 and 200 ms; the one due exactly when the wait ends still counts.
  EXPECT_EQ(ticks, 4);

  // One dialog service: the test answers the library's message box.
  forms::dialogs().answer(forms::vbNo);
  // The answer is set before the call because the box opens and closes inside Ask, leaving the
  // test no chance to reply in between.
  Args ask{Value::bstr("Go on?")};
  Value answer;
  ASSERT_EQ(call_by_name(*obj, "Ask", Kind::Method, ask, answer), S_OK);
  EXPECT_EQ(answer, Value::i2(static_cast<int16_t>(forms::vbNo)));
  ASSERT_FALSE(forms::dialogs().shown().empty());
  // The library's prompt turns up in the program's own record, which a separate copy of the dialog
  // service inside the library would not produce.
  EXPECT_EQ(forms::dialogs().shown().back().request.prompt, "Go on?");

  // One window directory: the library finds the program's window.
  frm.Caption = "Shared Runtime Window";
  // The form is given its caption and shown before the library searches for it by that text.
  frm.Show();
  Args caption{Value::bstr("Shared Runtime Window")};
  Value found;
  ASSERT_EQ(call_by_name(*obj, "HasWindow", Kind::Method, caption, found), S_OK);
  EXPECT_EQ(found, Value::boolean(true));
}

}  // namespace
