// The list control's members as a page calls them through the object: each member by its
// name, with the page's arguments, on a checklist of three updates (a driver selected, a
// software update and a Windows update not), and what it gives back or changes.

#include <gtest/gtest.h>

#include <functional>

#include "common/user_Msg.h"
#include "objhost/host.h"
#include "platform/path.h"
#include "setupctl_fixture.h"

namespace {

using namespace setupctltest;
using objhost::Args;
using objhost::Kind;
using objhost::Value;

// The rows in type order: 0 the driver (selected, on the hard disk), 1 the software update
// (a network update that replaces an older version, not silent), 2 the Windows update (on
// the CD).
void Three_Updates(const Control_Machine& t) {
  Item b{"1_S_b", "0"};
  b.fileupchk = "1";
  t.list({{"1_D_a", "1", "HDD"}, b, {"1_W_c", "0", "CD"}});
  Record a{"1_D_a", "Alpha"}, rb{"1_S_b", "Beta"}, c{"1_W_c", "Gamma"};
  a.size = "1000";
  rb.size = "2000";
  rb.silent = "0";
  c.size = "3000";
  t.down({a, rb, c});
}

// The view of the rows: "title:ticked" in row order.
std::vector<std::string> Rows(tessalyausetup& c) {
  std::vector<std::string> out;
  for (int i = 0; c.lbl_Title.Exists(i) && i < c.List1.ListCount(); ++i)
    out.push_back(c.lbl_Title(i).Text.get() + ":" + (c.Check1(i).Value == 1 ? "1" : "0"));
  return out;
}

struct Call {
  const char* member;
  Kind kind;
  Args args;
  std::optional<Value> result;
  // What the call changed, looked at afterwards.
  std::function<void(Control_Machine&, tessalyausetup&)> check;
  // Done before the call.
  std::function<void(Control_Machine&, tessalyausetup&)> before;
};

TEST(SetupctlMembers, EachMemberThroughTheObject) {
  const auto unchanged = [](Control_Machine& t, tessalyausetup& c) {
    EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=1", "1_S_b=0", "1_W_c=0"}));
    EXPECT_EQ(Rows(c), (std::vector<std::string>{"Alpha:1", "Beta:0", "Gamma:0"}));
    EXPECT_TRUE(t.runs.empty());
    EXPECT_TRUE(t.site.navigations.empty());
  };
  // The rows made again from the same list, each below the one before.
  const auto rows_again = [unchanged](Control_Machine& t, tessalyausetup& c) {
    unchanged(t, c);
    EXPECT_GT(c.Check1(2).Top, c.Check1(1).Top);
  };
  const std::vector<Call> calls = {
      // What the page reads.
      {"Get_ListCount", Kind::Method, {}, Value::i2(2), unchanged, nullptr},
      {"Get_File_Count", Kind::Method, {}, Value::i4(1), unchanged, nullptr},
      {"Get_File_Size", Kind::Method, {}, Value::i4(1000), unchanged, nullptr},
      {"Get_Curfile_Size", Kind::Method, {Value::bstr("1_S_b")}, Value::i4(2000), unchanged, nullptr},
      {"Get_CurSelect_Case", Kind::Method, {Value::bstr("1_D_a")}, Value::boolean(true), unchanged, nullptr},
      {"Get_CurSelect_Case", Kind::Method, {Value::bstr("1_S_b")}, Value::boolean(false), unchanged, nullptr},
      {"Get_File_PathFind", Kind::Method, {Value::bstr("1_W_c")}, Value::bstr("CD"), unchanged, nullptr},
      {"Web_FileUp_Check", Kind::Method, {Value::bstr("1_S_b")}, Value::bstr("1"), unchanged, nullptr},
      {"Web_FileUp_Check", Kind::Method, {Value::bstr("1_D_none")}, Value::bstr("0"), unchanged, nullptr},
      {"Total_Install_Silent_Disable_Check", Kind::Method, {}, Value::boolean(true), unchanged, nullptr},
      {"Get_Updata_Priority", Kind::Method, {Value::bstr("1_D_a")}, Value::boolean(false), unchanged, nullptr},
      // Members that do nothing.
      {"Get_Update_Scroll", Kind::Method, {Value::i2(3)}, std::nullopt, unchanged, nullptr},
      {"img_Detail_Click", Kind::Method, {}, std::nullopt, unchanged, nullptr},
      {"Parent_Frame_SetSize", Kind::Method, {}, std::nullopt, unchanged, nullptr},
      {"img_Detail_Check", Kind::Method, {Value::bstr("1")}, std::nullopt, unchanged, nullptr},
      {"Parent_Scroll", Kind::Method, {}, std::nullopt, unchanged, nullptr},
      {"Top_Priority_Check", Kind::Method, {}, std::nullopt, unchanged, nullptr},
      {"Set_Priority_Txt", Kind::Method, {Value::bstr("1_D_a"), Value::i2(1)}, std::nullopt, unchanged, nullptr},
      {"User_Pic_Starting", Kind::Method, {}, std::nullopt, unchanged, nullptr},
      {"User_Ocx_Set_Size",
       Kind::PropertyPut,
       {Value::bstr("6510x4000")},
       std::nullopt,
       [](Control_Machine&, tessalyausetup& c) {
         Args none;
         Value r;
         EXPECT_EQ(objhost::call_by_name(c, "User_Ocx_Set_Size", Kind::PropertyGet, none, r), objhost::S_OK);
         EXPECT_EQ(r, Value::bstr("6510x4000"));
       },
       nullptr},
      // Select and unselect every row, in the view and in the file.
      {"img_TotSelect_Click",
       Kind::Method,
       {},
       std::nullopt,
       [](Control_Machine& t, tessalyausetup& c) {
         EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=1", "1_S_b=1", "1_W_c=1"}));
         EXPECT_EQ(Rows(c), (std::vector<std::string>{"Alpha:1", "Beta:1", "Gamma:1"}));
         EXPECT_EQ(c.Get_File_Count(), 3);
       },
       nullptr},
      {"img_TotUNSelect_Click",
       Kind::Method,
       {},
       std::nullopt,
       [](Control_Machine& t, tessalyausetup& c) {
         EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=0", "1_S_b=0", "1_W_c=0"}));
         EXPECT_EQ(Rows(c), (std::vector<std::string>{"Alpha:0", "Beta:0", "Gamma:0"}));
       },
       nullptr},
      // The rows: unloaded (the check boxes only with "1"), made again, laid out, filled.
      {"Unload_Update_List",
       Kind::Method,
       {Value::bstr("1")},
       std::nullopt,
       [](Control_Machine&, tessalyausetup& c) {
         EXPECT_TRUE(c.lbl_Title.Exists(0));
         EXPECT_FALSE(c.lbl_Title.Exists(1));
         EXPECT_FALSE(c.Check1.Exists(2));
       },
       nullptr},
      {"Unload_Update_List",
       Kind::Method,
       {Value::bstr("0")},
       std::nullopt,
       [](Control_Machine&, tessalyausetup& c) {
         EXPECT_FALSE(c.lbl_Title.Exists(2));
         EXPECT_TRUE(c.Check1.Exists(2));
       },
       nullptr},
      {"Get_Update_ListLoad",
       Kind::Method,
       {},
       std::nullopt,
       rows_again,
       [](Control_Machine&, tessalyausetup& c) { c.Unload_Update_List("1"); }},
      {"Get_Update_List",
       Kind::Method,
       {},
       std::nullopt,
       rows_again,
       [](Control_Machine&, tessalyausetup& c) { c.Unload_Update_List("0"); }},
      {"List_Load_Detail",
       Kind::Method,
       {Value::bstr("")},
       std::nullopt,
       [](Control_Machine&, tessalyausetup& c) {
         EXPECT_EQ(c.Check1(1).Top, c.Shape_CBack(1).Top + 240);
         EXPECT_EQ(c.lbl_Title(1).Text.get(), "Beta");
         EXPECT_TRUE(c.Check1(1).Visible);
       },
       [](Control_Machine&, tessalyausetup& c) {
         c.Check1(1).Top = 0;
         c.Check1(1).Visible = false;
         c.lbl_Title(1).Text = "";
       }},
      {"Get_Check_Label_Caption",
       Kind::Method,
       {Value::bstr("1_W_c"), Value::i2(0), Value::bstr("")},
       std::nullopt,
       [](Control_Machine&, tessalyausetup& c) {
         EXPECT_EQ(c.lbl_Title(0).Text.get(), "Gamma");
         EXPECT_EQ(c.Check1(0).Value, 0);
       },
       nullptr},
      {"Set_User_ToolTip",
       Kind::Method,
       {Value::i2(1), Value::bstr("first@@@second"), Value::bstr("1")},
       std::nullopt,
       [](Control_Machine&, tessalyausetup& c) {
         const pagecontrols::cTTips& tips = c.Title_Tips();
         ASSERT_GT(tips.Count(), 0);
         const auto tip = tips.Item(tips.Count());
         ASSERT_TRUE(tip);
         EXPECT_EQ(tip->Caption(), "first\r\nsecond");
         EXPECT_EQ(tip->hWndCtrl(), c.lbl_Title(1).hWnd());
       },
       nullptr},
      // The list built again from a changed item list.
      {"User_Starting",
       Kind::Method,
       {},
       std::nullopt,
       [](Control_Machine& t, tessalyausetup& c) {
         EXPECT_EQ(t.m.Last_Row, 3);
         EXPECT_EQ(Rows(c), (std::vector<std::string>{"Alpha:1", "Delta:1", "Beta:0", "Gamma:0"}));
         EXPECT_TRUE(c.Picture1.Visible);
         EXPECT_EQ(common::Center_Ini_Read("userinfo", "tessaly_job"), "1");
       },
       [](Control_Machine& t, tessalyausetup&) {
         t.list({{"1_D_a", "1", "HDD"}, {"1_D_d", "1", "HDD"}, {"1_S_b", "0"}, {"1_W_c", "0", "CD"}});
         t.down({{"1_D_a", "Alpha"}, {"1_D_d", "Delta"}, {"1_S_b", "Beta"}, {"1_W_c", "Gamma"}});
         common::Center_Ini_Write("userinfo", "tessaly_job", "x");
       }},
      // The prerequisite confirmation: the update needs the software update, which is
      // selected with the user's Yes.
      {"User_Condition_Value_Check",
       Kind::Method,
       {Value::bstr("1_S_b"), Value::bstr("0"), Value::bstr("1"), Value::bstr("1_D_a")},
       std::nullopt,
       [](Control_Machine& t, tessalyausetup& c) {
         EXPECT_EQ(t.webselect(), (std::vector<std::string>{"1_D_a=1", "1_S_b=1", "1_W_c=0"}));
         EXPECT_EQ(Rows(c), (std::vector<std::string>{"Alpha:1", "Beta:1", "Gamma:0"}));
       },
       nullptr},
      // The run: the window's captions, the hand-off, the page sent on.
      {"User_SelectItem_Msg",
       Kind::Method,
       {},
       std::nullopt,
       [](Control_Machine& t, tessalyausetup&) {
         ASSERT_TRUE(t.m.Down);
         const auto& e = static_cast<Recording_Window&>(*t.m.Down).elements();
         EXPECT_EQ(e.at("lbl_label").first, common::Lang_Msg_Get("web_down_ins_msg1"));
         EXPECT_EQ(e.at("lbl_Remain").first, common::Lang_Msg_Get("new_down1"));
         EXPECT_TRUE(e.at("lbl_RemainTime").second);
       },
       nullptr},
      {"cmd_Setup_Total_Click",
       Kind::Method,
       {},
       std::nullopt,
       [](Control_Machine& t, tessalyausetup&) {
         ASSERT_EQ(t.runs.size(), 1u);
         EXPECT_EQ(t.runs[0].lists.List1, std::vector<std::string>{"1_D_a"});
         EXPECT_EQ(t.site.navigations, std::vector<std::string>{std::string(kInst) + "html\\update\\update_find.htm"});
       },
       nullptr},
      {"cmd_Setup_Total_Click_Check",
       Kind::Method,
       {},
       std::nullopt,
       [](Control_Machine& t, tessalyausetup&) {
         ASSERT_EQ(t.runs.size(), 1u);
         EXPECT_EQ(t.runs[0].tessaly_job, "99");
         EXPECT_EQ(t.site.navigations.size(), 1u);
       },
       nullptr},
      {"Restart_UserControl",
       Kind::Method,
       {},
       std::nullopt,
       [](Control_Machine& t, tessalyausetup& c) {
         EXPECT_FALSE(c.Picture1.Visible);
         EXPECT_EQ(t.site.navigations, std::vector<std::string>{std::string(kInst) + "html\\update\\update_find.htm"});
       },
       nullptr},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.member);
    Control_Machine t;
    Three_Updates(t);
    auto c = t.control();
    ASSERT_EQ(Rows(*c), (std::vector<std::string>{"Alpha:1", "Beta:0", "Gamma:0"}));
    Confirm_Answers answers;
    answers.answer(true);
    if (call.before) call.before(t, *c);
    Args args = call.args;
    Value r;
    ASSERT_EQ(objhost::call_by_name(*c, call.member, call.kind, args, r), objhost::S_OK);
    if (call.result) {
      EXPECT_EQ(r, *call.result);
    }
    call.check(t, *c);
  }
}

// The hovered row's hidden select and unselect images get back their pictures of the
// control's design: each the enabled one, and only while it is enabled (a selected row's
// select image is disabled, an unselected row's unselect image).
TEST(SetupctlMembers, UserMouseResetRestoresTheHoveredRow) {
  Control_Machine t;
  Three_Updates(t);
  auto c = t.control();
  // The pictures of the control's design.
  const std::string folder = std::string(kInst) + "design\\";
  for (const char* f : {"setup_enable.jpg", "setup_back.jpg", "setup_disable.jpg", "cancel_enable.jpg",
                        "cancel_back.jpg", "cancel_disable.jpg"})
    t.machine.write(folder + f, "picture");
  c->cmd_Setup_enable.Picture = forms::LoadPicture(folder + "setup_enable.jpg");
  c->cmd_Setup_back.Picture = forms::LoadPicture(folder + "setup_back.jpg");
  c->cmd_Setup_disable.Picture = forms::LoadPicture(folder + "setup_disable.jpg");
  c->cmd_Cancel_enable.Picture = forms::LoadPicture(folder + "cancel_enable.jpg");
  c->cmd_Cancel_back.Picture = forms::LoadPicture(folder + "cancel_back.jpg");
  c->cmd_Cancel_disable.Picture = forms::LoadPicture(folder + "cancel_disable.jpg");
  struct Case {
    int row;
    const char* setup;   // the select image's picture afterwards
    const char* cancel;  // the unselect image's
  } cases[] = {
      {0, "setup_back.jpg", "cancel_enable.jpg"},  // selected: only the unselect image is enabled
      {1, "setup_enable.jpg", "cancel_back.jpg"},  // unselected: only the select image
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.row);
    c->cmd_Setup(k.row).MouseMove(0, 0, 0, 0);
    c->cmd_Cancel(k.row).MouseMove(0, 0, 0, 0);
    EXPECT_EQ(plat::win_file_name(c->cmd_Setup(k.row).Picture.Path()), "setup_back.jpg");
    EXPECT_EQ(plat::win_file_name(c->cmd_Cancel(k.row).Picture.Path()), "cancel_back.jpg");
    Args none;
    Value r;
    ASSERT_EQ(objhost::call_by_name(*c, "User_Mouse_Reset", Kind::Method, none, r), objhost::S_OK);
    EXPECT_EQ(plat::win_file_name(c->cmd_Setup(k.row).Picture.Path()), k.setup);
    EXPECT_EQ(plat::win_file_name(c->cmd_Cancel(k.row).Picture.Path()), k.cancel);
  }
  // Another row than the hovered one keeps its pictures.
  c->cmd_Setup(2).Picture = c->cmd_Setup_back.Picture;
  Args none;
  Value r;
  ASSERT_EQ(objhost::call_by_name(*c, "User_Mouse_Reset", Kind::Method, none, r), objhost::S_OK);
  EXPECT_EQ(plat::win_file_name(c->cmd_Setup(2).Picture.Path()), "setup_back.jpg");
}

}  // namespace
