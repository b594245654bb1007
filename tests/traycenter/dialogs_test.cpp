// The option dialog, the yes/no windows and their Alt+F4, the texts of the tray, the
// notices and the program information; ids that need escaping in lookups.

#include "platform/events.h"
#include "tray_fixture.h"
#include "traycenter/frmInfo.h"
#include "traycenter/user_Msg.h"

namespace {

using traytest::Tray;

// Each row writes the two settings, loads the dialog, works its controls and closes it. The first
// row shows that an opt outside the known choices, 7, selects Option2, and that OK then stores 2.
// The fifth shows that leaving the schedule alone keeps optdate at 5,5 even when another option is
// chosen. The last shows that Cancel drops the click on Option1.
TEST_F(Tray, TheOptionDialogWritesOnlyWhatChanged) {
  struct Case {
    const char* opt;
    const char* optdate;
    const char* shown;                // the option selected at load
    // An empty name clicks nothing by itself. It only marks the row as ending with Cancel, after
    // the combo boxes have been set.
    std::vector<std::string> clicks;  // controls clicked before OK ("" : Cancel)
    // These are list indexes, stored in optdate as Combo1's, a comma and Combo2's: 3 and 14 become
    // "3,14". An index of 0 is a real choice, so -1 has to stand for no change.
    int combo1, combo2;               // -1: leave
    const char* want_opt;
    const char* want_optdate;
    bool combos_enabled;
  } cases[] = {
      {"7", "", "Option2", {}, -1, -1, "2", "", false},
      {"3", "3,14", "Option3", {}, -1, -1, "3", "3,14", true},
      {"2", "", "Option2", {"Option3"}, 3, 14, "3", "3,14", true},
      {"3", "3,14", "Option3", {"Option3"}, 0, 3, "3", "0,3", true},
      {"1", "5,5", "Option1", {"Option4"}, -1, -1, "4", "5,5", false},
      {"2", "", "Option2", {"Option1", ""}, -1, -1, "2", "", false},
  };
  p->st.Command_Line = "";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.opt) + " " + c.optdate);
    common::Center_Ini_Write("userinfo", "opt", c.opt);
    common::Center_Ini_Write("userinfo", "optdate", c.optdate);
    traycenter::frmOption& f = p->Option;
    // The same form object serves all the rows, so the settings must be written before this load,
    // and the form must be unloaded at the end of the row for the next load to read them again.
    f.Load();
    EXPECT_TRUE(static_cast<forms::OptionButton*>(f.Controls(c.shown))->Value.get());
    bool cancel = false;
    for (const auto& name : c.clicks) {
      if (name.empty()) {
        cancel = true;
        continue;
      }
      static_cast<forms::OptionButton*>(f.Controls(name))->choose();
    }
    if (c.combo1 >= 0) f.Combo1.ListIndex = c.combo1;
    if (c.combo2 >= 0) f.Combo2.ListIndex = c.combo2;
    // This is checked before the closing click, because that click unloads the form. The combo
    // boxes are enabled just in the rows that end on Option3.
    EXPECT_EQ(f.Combo1.Enabled.get(), c.combos_enabled);
    (cancel ? f.cmd_Cancle : f.cmd_Ok).click();
    EXPECT_FALSE(f.Loaded());
    EXPECT_EQ(Ini("opt"), c.want_opt);
    EXPECT_EQ(Ini("optdate"), c.want_optdate);
  }
  // Entry 14 of the second list is the hour 14:00, so the index kept in optdate can be read as the
  // hour.
  EXPECT_EQ(p->Option.Combo2.List(14), "14:00");
}

// WM_CLOSE from another program while a modal yes/no window waits: the program ends there
// and nothing after the window runs.
TEST_F(Tray, ACloseDuringAModalWindowEndsTheProgram) {
  Start();
  // Without this check a program that had already ended in Start would satisfy the last
  // expectations with no window shown.
  ASSERT_FALSE(ended);
  bool after = false;
  // The close is posted rather than called in the hook, so that it is handled while the modal
  // window is waiting, as a message from outside would be.
  forms::dialogs().on_modal = [&](forms::Form&) { forms::Post([&] { p->Main_Form.close(); }); };
  Act([&] {
    p->MsgConShow.Show(forms::vbModal);
    after = true;
  });
  EXPECT_TRUE(ended);
  EXPECT_FALSE(after);
}

// The round answered No comes first because the round answered Yes ends the program that both use.
TEST_F(Tray, AltF4InAYesNoWindowAsksAndYesEndsTheProgram) {
  p->e.Inst_Path = traytest::kInst;
  common::Center_Ini_Write("userinfo", "current", "downloaded");
  common::Center_Ini_Write("userinfo", "batchsetup", "7");
  for (int answer : {forms::vbNo, forms::vbYes}) {
    // The starting value 5 differs from the 0 expected after No, so the 0 must have been written
    // while the window was up.
    p->st.Dialog_Answer = 5;
    // The answer has to be queued before Ask, since the question that Alt+F4 raises takes it while
    // Ask is still waiting.
    forms::dialogs().answer(answer);
    std::string current_after_key;
    // The hook plays the user once the window is up. It reads the setting between the key and the
    // click on No, so that the value seen is the one the key left behind.
    forms::dialogs().on_modal = [&](forms::Form& f) {
      f.key_up(forms::vbKeyF4, forms::vbAltMask);
      // No leaves the window and the settings as they were; the user then answers no.
      current_after_key = Ini("current");
      static_cast<install::frmMsgCDShow&>(f).img_No.click();
    };
    Act([&] { p->MsgCDShow.Ask(nullptr); });
    if (answer == forms::vbNo) {
      EXPECT_FALSE(ended);
      EXPECT_EQ(current_after_key, "downloaded");
      EXPECT_EQ(p->st.Dialog_Answer, 0);
    }
  }
  EXPECT_TRUE(ended);
  // Yes clears both settings, which until then held "downloaded" and "7".
  EXPECT_EQ(Ini("current"), "");
  EXPECT_EQ(Ini("batchsetup"), "");
}

// The 80 characters are cut to 63, which leaves room for a terminating null in a field of 64. The
// second tip is built from two texts with the progress between them.
TEST_F(Tray, TipsAreCutToTheIconFieldAndTitlesHighlighted) {
  p->e.Inst_Path = traytest::kInst;
  p->Icon_Add();
  traycenter::Tray_Icon_Modify(*p, std::string(80, 'x'));
  EXPECT_EQ(forms::tray().icons().front().tip.size(), 63u);
  traycenter::Tray_Tip_Set(*p, "downloading_msg1", "42%");
  EXPECT_EQ(forms::tray().icons().front().tip,
            common::Lang_Msg_Get("downloading_msg2") + " 42% " + common::Lang_Msg_Get("downloading_msg1"));
  forms::RichTextBox& box = p->DownTmp.Title_List;
  box.set_Text("one\r\ntwo\r\nthree");
  traycenter::Title_Line_Mark(box, 2);
  EXPECT_TRUE(box.format_at(5).bold);
  EXPECT_EQ(box.format_at(6).color, traycenter::kMarkColor);
  EXPECT_FALSE(box.format_at(0).bold);
  // Past the last line: only the earlier highlight goes.
  traycenter::Title_Line_Mark(box, 9);
  EXPECT_FALSE(box.format_at(6).bold);
}

// An id with an apostrophe is found by every lookup built from it.
TEST_F(Tray, IdsWithAnApostropheAreLookedUp) {
  p->e.Inst_Path = traytest::kInst;
  const std::string id = "070101_S_O'Neil";
  // In a query that quotes the id with apostrophes, the one in O'Neil would end the literal early.
  // The title has an apostrophe too, which must come back unchanged.
  machine.write(std::string(traytest::kInst) + "up_down.xml",
                enginetest::Catalogue_Xml({enginetest::Record({{"up_listid", id},
                                                               {"up_type", "S"},
                                                               {"up_priority", "4"},
                                                               {"up_reasontitle", "Quote's title"},
                                                               {"up_setuptype", "1"},
                                                               {"up_silent", "1"}})}));
  EXPECT_EQ(traycenter::Reason_Title_Get(*p, id), "Quote's title");
  EXPECT_EQ(traycenter::Silent_Setup_Check(*p, id), "1");
  EXPECT_TRUE(traycenter::Device_Item_Match(*p, id));
  EXPECT_TRUE(p->Main_Form.Get_Updata_Priority(id));
  // The second argument is the number put before the title in the priority window, giving "1.
  // Quote's title".
  p->Main_Form.Set_Priority_Txt(id, 1);
  EXPECT_NE(p->Pri.RichTextBox1.Text().find("1. Quote's title"), std::string::npos);
}

// A notice marked for all skips the other conditions. Otherwise language, system, machine kind and
// version must each be an entry of the notice's comma list. The second notice fails because D,T
// has no N. The fourth fails because 1.21 is not 1.2, although it begins with it.
TEST_F(Tray, NoticesThatApplyAreAddedAndTheInformationLineNamesTheVersion) {
  p->st.Lang_Name = "Korean";
  p->e.Os_Code = "XP-HOME-SP2";
  p->e.Machine_Kind = "N";
  common::Center_Ini_Write("userinfo", "filever", "1.2");
  // The list of accepted notices starts empty, so what is read back later was put there by the two
  // calls.
  machine.write(std::string(traytest::kProg) + "\\okmsg.xml", "<?xml version='1.0'?><root/>");
  machine.write(std::string(traytest::kProg) + "\\msgread.xml",
                "<?xml version='1.0'?><root>"
                "<msg_user msg_all='True' msg_msg='all &lt;b&gt;' msg_dt='d1' msg_ds='s1'/>"
                "<msg_user msg_all='False' msg_lang='Korean,English' msg_os='XP-HOME-SP2' msg_deno='D,T' "
                "msg_ver='1.2' msg_msg='not a notebook' msg_dt='d2' msg_ds='s2'/>"
                "<msg_user msg_all='False' msg_lang='Korean' msg_os='XP-HOME-SP2' msg_deno='N' "
                "msg_ver='1.1,1.2' msg_msg='ours' msg_dt='d3' msg_ds='s3'/>"
                "<msg_user msg_all='False' msg_lang='Korean' msg_os='XP-HOME-SP2' msg_deno='N' "
                "msg_ver='1.21' msg_msg='other version' msg_dt='d4' msg_ds='s4'/></root>");
  traycenter::Server_Notice_Read(*p);
  traycenter::Server_Notice_Read(*p);
  // The result is read from the saved file, which also shows that the escaped <b> survives being
  // written and parsed again.
  plat::XmlDoc ok;
  ASSERT_TRUE(ok.load(std::string(traytest::kProg) + "\\okmsg.xml"));
  std::vector<std::string> msgs;
  for (const auto& x : ok.select_all("//msg_user")) msgs.push_back(plat::xml_attr(x.node(), "msg_msg"));
  // Each run appends the applying notices again.
  EXPECT_EQ(msgs, (std::vector<std::string>{"all <b>", "ours", "all <b>", "ours"}));
  p->Info.Show();
  EXPECT_EQ(p->Info.lbl_Ver.Caption.get(),
            common::Lang_Msg_Get("title_msg1") + " (" + common::Lang_Msg_Get("info_msg2") + " - 1.2)");
}

}  // namespace
