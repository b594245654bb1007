// setupctl.ocx as the pages meet it: registered by its own entry points, created through the
// object host, its members in slot order and its object-safety answers; the show sequence's
// gate; and the road of update_menu.htm on the sample notebook, headless: the checklist
// built from the item list, rows selected through the page, Install pressed and the run
// handed over in prerequisite order.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "forms/WebBrowser.h"
#include "objhost/host.h"
#include "objhost/server.h"
#include "platform/events.h"
#include "platform/text.h"
#include "programs.h"
#include "setupctl_fixture.h"
#include "update_server.h"

namespace {

using namespace setupctltest;
using objhost::Value;

constexpr const char* kOcx = "C:\\Program Files\\Norvik\\update\\setupctl.ocx";
constexpr const char* kHtml = "C:\\Program Files\\Norvik\\update\\html\\";

// Copies the built library into the machine and registers it as regsvr32 would.
objhost::HRESULT Install_Ocx(const ncutest::TempMachine& m) {
  const auto to = m.host(kOcx);
  std::filesystem::create_directories(to.parent_path());
  std::filesystem::copy_file(ncutest::bin_path("setupctl.ocx"), to, std::filesystem::copy_options::overwrite_existing);
  void* h = ::dlopen(to.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return objhost::CO_E_ERRORINDLL;
  auto fn = reinterpret_cast<objhost::RegisterFn>(::dlsym(h, "DllRegisterServer"));
  // Registration writes below HKEY_CLASSES_ROOT, as an administrator.
  ::setenv("NCU_ELEVATED", "1", 1);
  const objhost::HRESULT hr = fn ? fn() : objhost::CO_E_ERRORINDLL;
  ::unsetenv("NCU_ELEVATED");
  return hr;
}

std::string Source_File(const std::string& rel) {
  std::ifstream in(std::string(NCU_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SetupctlSurface, MembersInSlotOrderAndSafetyAnswers) {
  Control_Machine t;
  ASSERT_EQ(Install_Ocx(t.machine), objhost::S_OK);
  EXPECT_EQ(objhost::resolve_clsid("setupctl.tessalyausetup"), pagecontrols::kSetupCtlClsid);
  std::unique_ptr<objhost::Object> obj;
  ASSERT_EQ(objhost::create_instance("setupctl.tessalyausetup", obj), objhost::S_OK);
  ASSERT_NE(obj->as_control(), nullptr);

  const std::vector<std::string> slots = {"Safe",
                                          "UnSafe",
                                          "ASafeFunctionToCall",
                                          "AnUnSafeFunction",
                                          "UpSetup",
                                          "Get_Update_ListLoad",
                                          "Unload_Update_List",
                                          "Get_File_Size",
                                          "Get_Curfile_Size",
                                          "Get_Update_List",
                                          "Get_Check_Label_Caption",
                                          "Get_ListCount",
                                          "Get_Update_Scroll",
                                          "User_Starting",
                                          "User_SelectItem_Msg",
                                          "Restart_UserControl",
                                          "cmd_Setup_Total_Click_Check",
                                          "Total_Install_Silent_Disable_Check",
                                          "User_Mouse_Reset",
                                          "Get_CurSelect_Case",
                                          "Get_File_Count",
                                          "List_Load_Detail",
                                          "img_Detail_Click",
                                          "img_TotSelect_Click",
                                          "img_TotUNSelect_Click",
                                          "cmd_Setup_Total_Click",
                                          "User_Ocx_Set_Size",
                                          "Parent_Frame_SetSize",
                                          "img_Detail_Check",
                                          "Parent_Scroll",
                                          "User_Pic_Starting",
                                          "Top_Priority_Check",
                                          "Get_Updata_Priority",
                                          "Set_Priority_Txt",
                                          "User_Condition_Value_Check",
                                          "Get_File_PathFind",
                                          "Set_User_ToolTip",
                                          "Web_FileUp_Check"};
  std::vector<std::string> names;
  int32_t last = 0;
  for (const auto& mem : obj->members()) {
    if (!names.empty() && names.back() == mem.name) {
      EXPECT_EQ(mem.dispid, last) << mem.name;  // a property's get and put share its slot
      continue;
    }
    EXPECT_GT(mem.dispid, last) << mem.name;
    last = mem.dispid;
    names.push_back(mem.name);
  }
  EXPECT_EQ(names, slots);
  // Text arguments come by reference.
  const auto* fill = objhost::find_member(*obj, "Get_Check_Label_Caption", objhost::Kind::Method);
  ASSERT_NE(fill, nullptr);
  EXPECT_TRUE(fill->params[0].by_ref());
  EXPECT_EQ(fill->params[1].type, objhost::VarType::I2);

  struct Get_Case {
    std::string iid;
    uint32_t enabled_in;
    objhost::HRESULT hr;
    uint32_t enabled_out;
  };
  const std::vector<Get_Case> gets = {
      {objhost::IID_IDispatch, 6, objhost::S_OK, 1},
      {"{00020400-0000-0000-c000-000000000046}", 0, objhost::S_OK, 1},
      {objhost::IID_IPersistPropertyBag, 1, objhost::S_OK, 3},
      {objhost::IID_IPersistStream, 0, objhost::S_OK, 2},
      {objhost::IID_IPersistStorage, 4, objhost::S_OK, 6},
      {"{00000000-0000-0000-C000-000000000046}", 5, objhost::E_NOINTERFACE, 5},
      {"", 5, objhost::E_NOINTERFACE, 5},
  };
  for (const auto& g : gets) {
    uint32_t supported = 0, enabled = g.enabled_in;
    EXPECT_EQ(obj->GetInterfaceSafetyOptions(g.iid, supported, enabled), g.hr) << g.iid;
    EXPECT_EQ(supported, 3u) << g.iid;
    EXPECT_EQ(enabled, g.enabled_out) << g.iid;
  }
  struct Set_Case {
    const char* iid;
    uint32_t mask, enabled;
    objhost::HRESULT hr;
  };
  const std::vector<Set_Case> sets = {
      {objhost::IID_IDispatch, 3, 3, objhost::E_FAIL},
      {objhost::IID_IPersistPropertyBag, 3, 3, objhost::E_FAIL},
      {objhost::IID_IPersistPropertyBag, 2, 3, objhost::S_OK},
      {"{11111111-0000-0000-0000-000000000000}", 1, 1, objhost::E_NOINTERFACE},
  };
  for (const auto& s : sets) EXPECT_EQ(obj->SetInterfaceSafetyOptions(s.iid, s.mask, s.enabled), s.hr) << s.iid;

  // Before the host marks it safe for scripting, the unsafe samples answer; afterwards not.
  forms::dialogs().answer(forms::vbOK);
  objhost::Args none;
  Value r;
  EXPECT_EQ(objhost::call_by_name(*obj, "UnSafe", objhost::Kind::PropertyGet, none, r), objhost::S_OK);
  EXPECT_EQ(forms::dialogs().shown().back().request.prompt, "Method Call:: Property Get UnSafe");
  EXPECT_EQ(obj->SetInterfaceSafetyOptions(objhost::IID_IDispatch, 1, 3), objhost::S_OK);
  EXPECT_EQ(objhost::call_by_name(*obj, "UnSafe", objhost::Kind::PropertyGet, none, r), objhost::E_FAIL);
  objhost::Args bad{Value::i4(7)};
  EXPECT_EQ(objhost::call_by_name(*obj, "AnUnSafeFunction", objhost::Kind::Method, bad, r), objhost::E_FAIL);
  forms::dialogs().answer(forms::vbOK);
  EXPECT_EQ(objhost::call_by_name(*obj, "ASafeFunctionToCall", objhost::Kind::Method, bad, r), objhost::S_OK);
  EXPECT_EQ(r, Value::i4(1));
  // UpSetup reads back empty whatever was set.
  objhost::Args start{Value::bstr("start")};
  EXPECT_EQ(objhost::call_by_name(*obj, "UpSetup", objhost::Kind::PropertyPut, start, r), objhost::S_OK);
  EXPECT_EQ(objhost::call_by_name(*obj, "UpSetup", objhost::Kind::PropertyGet, none, r), objhost::S_OK);
  EXPECT_EQ(r, Value::bstr(""));
}

TEST(SetupctlSurface, ShowArmsOnlyOnStartAndTheHomePage) {
  struct Case {
    const char* upsetup;
    const char* page;
    bool master;
    bool list_shown;
    const char* web_detect;
  };
  const std::vector<Case> cases = {
      {"start", "1", true, true, "0"},  {"Start", "1", true, true, "0"}, {"START", "1", true, true, "0"},
      {"go", "1", true, false, "0"},    {"", "1", true, false, "0"},     {"start", "20", true, false, "0"},
      {"start", "1", false, false, ""},
  };
  for (const auto& k : cases) {
    Control_Machine t;
    common::Center_Ini_Write("userinfo", "dll_ocx", k.page);
    if (!k.master) plat::delete_file(std::string(kInst) + "html\\norvikmaster.xml");
    t.list({{"1_D_a"}});
    t.down({{"1_D_a", "A"}});
    auto c = t.control(k.upsetup);
    const std::string what = std::string(k.upsetup) + "/" + k.page + (k.master ? "" : "/no master");
    EXPECT_EQ(c->Picture1.Visible.get(), k.list_shown) << what;
    EXPECT_EQ(common::Center_Ini_Read("userinfo", "tessaly_job"), k.list_shown ? "1" : "") << what;
    EXPECT_EQ(c->form().Width, tessalyausetup::kWidth) << what;
    EXPECT_EQ(c->form().BackColor, tessalyausetup::kBack) << what;
    plat::XmlDoc master;
    if (master.load(std::string(kInst) + "html\\norvikmaster.xml")) {
      EXPECT_EQ(plat::xml_text(master.select_single("//web_detect")), k.web_detect) << what;
    }
  }
}

// The sample notebook with the pages, the control and an item list of the sample catalogue,
// two of whose updates need another first.
class Menu_Page {
 public:
  Menu_Page() : t(Source_File("data/profiles/korean-notebook/machine.ini")) {
    EXPECT_EQ(Install_Ocx(t.machine), objhost::S_OK);
    for (const char* f : {"ncu.js", "page.js", "texts.xml", "style.css", "update/update_menu.htm",
                          "update/update_menu.js", "update/update_find.htm"}) {
      std::string win = std::string(kHtml) + f;
      for (auto& ch : win)
        if (ch == '/') ch = '\\';
      t.machine.write(win, Source_File(std::string("pages/") + f));
    }
    server.put("/drvdata/check.dat", "ok");
    common::Center_Ini_Write("userinfo", "sitename", server.url());
    // The catalogue as the filter leaves it, with prerequisites: the Windows update 1 needs
    // update 2, the first video driver the network driver.
    std::string down = Source_File("data/server/catalogue.xml");
    auto need = [&down](const std::string& id, const std::string& pre) {
      const size_t at = down.find("up_listid=\"" + id + "\"");
      const size_t cond = down.find("up_condition=\"0\"", at);
      down.replace(cond, 16, "up_condition=\"" + pre + "\"");
    };
    need("080302_W_KB900001", "080303_W_KB900002");
    need("080301_D_VGA", "080305_D_LAN");
    t.machine.write(std::string(kInst) + "up_down.xml", down);
    std::vector<Item> items;
    for (const char* id : {"080301_D_VGA", "080302_W_KB900001", "080303_W_KB900002", "080305_D_LAN", "080306_D_VGA",
                           "080307_W_KB900003"})
      items.push_back({id, "0", "NETWORK"});
    t.list(items);
    objhost::set_page_root(kHtml);
    host.Load();
  }
  ~Menu_Page() { objhost::set_page_root(""); }

  // The run the library's download window took in hand: the ids of its run list, in order.
  static std::vector<std::string> Handed_Order() {
    std::vector<std::string> out;
    plat::XmlDoc doc;
    if (!doc.load(std::string(kInst) + "batchsetup.xml")) return out;
    std::string order;
    for (const auto& x : doc.select_all("//item")) order += (order.empty() ? "" : ",") + plat::xml_attr(x.node(), "id");
    out.push_back(order);
    return out;
  }

  ncutest::UpdateServer server;
  Control_Machine t;
  forms::Form host{"Main"};
  forms::WebBrowser browser{&host, "WebBrowser1"};
};

TEST(SetupctlPage, MenuPageRunsTheSelectionInPrerequisiteOrder) {
  Menu_Page p;
  p.browser.Navigate(std::string(kHtml) + "update\\update_menu.htm");
  ASSERT_TRUE(forms::run_until([&] { return p.browser.ReadyState() == 4; }, 60000));
  EXPECT_TRUE(p.browser.script_errors().empty());
  forms::Form* list = forms::Find_Form("tessalyausetup");
  ASSERT_NE(list, nullptr);
  auto* title = static_cast<forms::TextBox*>(list->Controls("lbl_Title", 5));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(p.browser.text("count"), "Selected: 0");
  // Every row names its update, also the two sample records without a title; and the page
  // offers no button that does nothing (the control's details image answers with nothing).
  for (int i = 0; i < 6; ++i) {
    const std::string text = static_cast<forms::TextBox*>(list->Controls("lbl_Title", i))->Text.get();
    const size_t prefix = text.rfind("] ");
    EXPECT_NE(plat::trim(prefix == std::string::npos ? text : text.substr(prefix + 2)), "") << i << ": " << text;
  }
  EXPECT_EQ(p.browser.eval("document.getElementById('details') === null"), "true");

  // Select all through the page's button; then the user clears the network driver, and
  // answers the question about the video driver that needs it with No.
  EXPECT_TRUE(p.browser.click("selectAll"));
  forms::run_until([&] { return p.browser.text("count") == "Selected: 6"; }, 5000);
  EXPECT_EQ(p.browser.text("count"), "Selected: 6");
  Confirm_Answers answers;
  answers.answer(false);
  static_cast<forms::TextBox*>(list->Controls("lbl_Title", 1))->click();  // rows: VGA, LAN, VGA, W1, W2, W3
  ASSERT_EQ(answers.asked.size(), 1u);
  EXPECT_TRUE(p.browser.click("selectAll"));
  forms::run_until([&] { return p.browser.text("count") == "Selected: 6"; }, 5000);

  // None of the updates is on disk or in a local source, and the run makes no download: the
  // user skips each one at the insert-CD question.
  int cd_asked = 0;
  forms::Form answerer("Cd_Answers");
  forms::Timer no(&answerer, "Timer1");
  answerer.Load();
  no.Interval = 10;
  no.Tick = [&cd_asked] {
    forms::Form* d = forms::Find_Form("frmMsgCDShow");
    if (!d || !d->Visible.get()) return;
    ++cd_asked;
    d->Controls("img_No")->click();
  };
  no.Enabled = true;
  EXPECT_TRUE(p.browser.click("install"));
  ASSERT_TRUE(forms::run_until([&] { return !Menu_Page::Handed_Order().empty(); }, 60000));
  EXPECT_EQ(Menu_Page::Handed_Order(),
            (std::vector<std::string>{"080305_D_LAN,080306_D_VGA,080303_W_KB900002,080307_W_KB900003,"
                                      "080301_D_VGA,080302_W_KB900001"}));
  ASSERT_TRUE(forms::run_until(
      [&] { return plat::iends_with(p.browser.LocationURL(), "update_find.htm") && p.browser.ReadyState() == 4; },
      60000));
  EXPECT_EQ(common::Center_Ini_Read("userinfo", "tessaly_job"), "99");
  EXPECT_EQ(cd_asked, 6);
}

}  // namespace
