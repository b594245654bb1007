// Where the tray program's windows appear, the pointer and the pictures under the mouse,
// dragging the progress window with its backdrop, the icon's menu taking the foreground, and
// the transfer controls' state texts.

#include "platform/events.h"
#include "platform/sysinfo.h"
#include "tray_fixture.h"
#include "traycenter/user_Msg.h"

namespace {

using traytest::Tray;

int Screen_Width() { return plat::get_system_metrics(plat::SM_CXSCREEN) * forms::TwipsPerPixel; }
int Screen_Height() { return plat::get_system_metrics(plat::SM_CYSCREEN) * forms::TwipsPerPixel; }

TEST_F(Tray, DialogsOpenCentredOnTheScreenOrTheirOwner) {
  p->e.Inst_Path = traytest::kInst;
  p->st.Command_Line = "";
  // The window the prerequisite question is asked over, somewhere off the centre.
  forms::Form owner{"owner"};
  owner.Move(900, 600, 7080, 7020);
  owner.Show();
  int con_left = -1, con_top = -1;
  forms::dialogs().on_modal = [&](forms::Form& f) {
    con_left = f.Left;
    con_top = f.Top;
    static_cast<traycenter::frmMsgConShow&>(f).img_No.click();
  };
  Act([&] { p->MsgConShow.Show(forms::vbModal); });
  EXPECT_EQ(con_left, 900 + (7080 - traycenter::frmMsgConShow::kWidth) / 2);
  EXPECT_EQ(con_top, 600 + (7020 - traycenter::frmMsgConShow::kHeight) / 2);

  // The option dialog shows itself 100 ms after it loaded; the information window at once.
  p->Option.Load();
  Run(150);
  ASSERT_TRUE(p->Option.Visible.get());
  p->Info.Show();
  for (const forms::Form* f : {static_cast<forms::Form*>(&p->Option), static_cast<forms::Form*>(&p->Info)}) {
    SCOPED_TRACE(f->Name());
    EXPECT_EQ(f->Left, (Screen_Width() - f->Width) / 2);
    EXPECT_EQ(f->Top, (Screen_Height() - f->Height) / 2);
  }
  // Moved by the user and shown again, a window stays where it was put.
  p->Info.Hide();
  p->Info.Move(30, 45);
  p->Info.Show();
  EXPECT_EQ(p->Info.Left, 30);
  EXPECT_EQ(p->Info.Top, 45);
}

// Every window of the tray opened as its road opens it lies where a person looks for it: the
// popup and what follows it at the tray, lists and notices in the middle of the screen; no
// window or backdrop at the screen's corner or past its edges.
TEST_F(Tray, EveryWindowOpensWhereItsRoadLeadsAndOnTheScreen) {
  p->e.Inst_Path = traytest::kInst;
  const int work_w = plat::get_system_metrics(plat::SM_CXMAXIMIZED) * forms::TwipsPerPixel;
  const int work_h = plat::get_system_metrics(plat::SM_CYMAXIMIZED) * forms::TwipsPerPixel;
  enum class Place { Tray, Popup, Centre };
  const std::string ready = updates[0].id, new_one = updates[1].id;
  // The popup with its offer; its message opens the next window.
  const auto popup = [&](const char* key) -> forms::Form& {
    Act([&] { traycenter::Update_Popup_Show(*p, key); });
    Run(2500);
    return p->Popup;
  };
  const auto from_popup = [&](const char* key, forms::Form& next) -> forms::Form& {
    popup(key);
    Act([&] { p->Popup.lbl_Msg.click(); });
    Run(150);
    return next;
  };
  struct Case {
    const char* what;
    std::function<forms::Form&()> open;
    Place where;
  };
  const std::vector<Case> cases = {
      {"the install offer", [&]() -> forms::Form& { return popup("opt2_msg1"); }, Place::Popup},
      {"the install notice from the popup", [&]() -> forms::Form& { return from_popup("opt2_msg1", p->Update_Start); },
       Place::Tray},
      {"the install checklist from the notice's Details",
       [&]() -> forms::Form& {
         from_popup("opt2_msg1", p->Update_Start);
         Act([&] { p->Update_Start.cmd_detail.click(); });
         Run(150);
         return p->Update_Detail;
       },
       Place::Centre},
      {"the download checklist from the download offer",
       [&]() -> forms::Form& { return from_popup("opt1_msg1", p->Down); }, Place::Centre},
      {"the end notice",
       [&]() -> forms::Form& {
         Act([&] { p->Update_End.Load(); });
         Run(150);
         return p->Update_End;
       },
       Place::Centre},
      {"the end notice of the urgent run",
       [&]() -> forms::Form& {
         // No road of the tray opens it; whoever does shows it.
         Act([&] { p->End_Form.Show(); });
         Run(150);
         return p->End_Form;
       },
       Place::Centre},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Items_Write({{ready, "0", "1", "1"}, {new_one, "0", "0", "1"}});
    const size_t faults = ncutest::events_of("form_fault").size();
    forms::Form& f = c.open();
    ASSERT_FALSE(ended);
    ASSERT_TRUE(f.Visible.get());
    switch (c.where) {
      case Place::Popup:
        EXPECT_EQ(f.Left, work_w - f.Width - 210);
        EXPECT_EQ(f.Top, work_h - f.Height - 225);
        break;
      case Place::Tray:
        EXPECT_EQ(f.Left, work_w - f.Width - 210);
        EXPECT_EQ(f.Top, work_h - f.Height - 240);
        break;
      case Place::Centre:
        EXPECT_EQ(f.Left, (work_w - f.Width) / 2);
        EXPECT_EQ(f.Top, (work_h - f.Height) / 2);
        break;
    }
    // The window and its backdrop lie whole on the screen.
    for (const forms::Form* w : {static_cast<const forms::Form*>(&f), static_cast<const forms::Form*>(&p->Trans)}) {
      if (!w->Visible.get()) continue;
      SCOPED_TRACE(w->Name());
      EXPECT_GT(w->Left, 0);
      EXPECT_GT(w->Top, 0);
      EXPECT_LE(w->Left + w->Width, Screen_Width());
      EXPECT_LE(w->Top + w->Height, Screen_Height());
    }
    const auto found = ncutest::events_of("form_fault");
    for (size_t i = faults; i < found.size(); ++i)
      ADD_FAILURE() << plat::event_field(found[i], "form") << ": " << plat::event_field(found[i], "fault");
    for (forms::Form* w : forms::Loaded_Forms())
      if (w != &p->Main_Form) w->Unload();
  }
}

TEST_F(Tray, TheMouseOverWhatCanBeClickedShowsTheHandAndHoverPictures) {
  p->e.Inst_Path = traytest::kInst;
  p->e.Lang_Code = "0012";
  p->st.Lang_Name = "Korean";
  const std::string skin = std::string(traytest::kInst) + "html\\img\\kor\\";
  for (const char* name : {"b_close.jpg", "b_close_o.jpg", "tp_b_yes.jpg", "tp_b_yes_o.jpg"})
    machine.write(skin + name, "picture");
  struct Case {
    forms::Form* form;
    forms::Control* control;
  } cases[] = {
      {&p->Popup, &p->Popup.lbl_Msg},
      {&p->Popup, &p->Popup.ImgExit},
      {&p->MsgConShow, &p->MsgConShow.img_Yes},
      {&p->MsgConShow, &p->MsgConShow.img_No},
      {&p->MsgConShow, &p->MsgConShow.Img_Exit},
      {&p->DownTmp, &p->DownTmp.img_Cancel},
      {&p->DownTmp, &p->DownTmp.Img_Exit},
  };
  p->DownTmp.Load();
  p->MsgConShow.Load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form->Name() + "." + c.control->Name());
    EXPECT_NE(c.control->MousePointer, forms::vbCustom);
    c.control->mouse_move();
    EXPECT_EQ(c.control->MousePointer, forms::vbCustom);
  }
  // The progress window's button shows its hover picture under the mouse and its own
  // picture again once the mouse is over the window; the title list keeps the arrow.
  engine::frmDownTmp& d = p->DownTmp;
  ASSERT_TRUE(d.img_Cancel_o(1).Picture.valid());
  d.img_Cancel.mouse_move();
  EXPECT_EQ(d.img_Cancel.Picture.Path(), skin + "b_close_o.jpg");
  d.mouse_move();
  EXPECT_EQ(d.img_Cancel.Picture.Path(), skin + "b_close.jpg");
  d.Title_List.mouse_move();
  EXPECT_EQ(d.Title_List.MousePointer, forms::vbArrow);
  // The yes button of the question keeps its hover picture until the mouse leaves it.
  p->MsgConShow.img_Yes.mouse_move();
  EXPECT_EQ(p->MsgConShow.img_Yes.Picture.Path(), skin + "tp_b_yes_o.jpg");
  p->MsgConShow.mouse_move();
  EXPECT_EQ(p->MsgConShow.img_Yes.Picture.Path(), skin + "tp_b_yes.jpg");
  p->MsgConShow.Unload();
}

TEST_F(Tray, TheProgressWindowIsDraggedWithItsBackdropFollowing) {
  p->e.Inst_Path = traytest::kInst;
  engine::frmDownTmp& d = p->DownTmp;
  d.Move(3000, 2000);
  p->Backdrop_Show(d, "frmdowntmp");
  ASSERT_TRUE(p->Trans.Visible.get());
  d.mouse_down(forms::vbLeftButton, 0, 150, 120);
  EXPECT_FALSE(p->Trans.Visible.get());
  EXPECT_TRUE(p->st.Dialog_Drag_Flag);
  d.mouse_move(forms::vbLeftButton, 0, 450, 270);
  EXPECT_EQ(d.Left, 3300);
  EXPECT_EQ(d.Top, 2150);
  Run(100);
  // While the button is held the backdrop stays away.
  EXPECT_FALSE(p->Trans.Visible.get());
  d.mouse_up(forms::vbLeftButton, 0, 150, 120);
  EXPECT_FALSE(p->st.Dialog_Drag_Flag);
  // Without the button the window no longer follows the mouse.
  d.mouse_move(0, 0, 900, 900);
  EXPECT_EQ(d.Left, 3300);
  Run(100);
  EXPECT_TRUE(p->Trans.Visible.get());
  EXPECT_EQ(p->Trans.Left, 3300 - 90);
  EXPECT_EQ(p->Trans.Top, 2150 - 105);
}

TEST_F(Tray, TheIconsMenuBringsTheMainWindowForward) {
  p->e.Inst_Path = traytest::kInst;
  p->Main_Form.Load();
  p->Icon_Add();
  p->Info.Show();
  ASSERT_EQ(forms::Active_Form(), &p->Info);
  forms::Form* active_at_menu = nullptr;
  forms::dialogs().on_popup = [&](forms::Form&, forms::Menu&) { active_at_menu = forms::Active_Form(); };
  forms::tray().send(forms::WM_RBUTTONUP);
  EXPECT_EQ(active_at_menu, &p->Main_Form);
  EXPECT_EQ(ncutest::events_of("foreground", "form", "frmMain").size(), 1u);
}

// Each state change of the main window's and the urgent window's transfer control leaves
// its text in that window's Text2: the request, its answer, its end or its failure.
TEST_F(Tray, TransferStatesAreWrittenAsText) {
  struct Case {
    plat::InetTransfer* inet;
    forms::TextBox* text;
  } cases[] = {{&p->Main_Form.Inet1, &p->Main_Form.Text2}, {&p->Pri.Inet2, &p->Pri.Text2}};
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    auto tell = c.inet->StateChanged;
    c.inet->StateChanged = [&](int state) {
      tell(state);
      seen.push_back(c.text->Text.get());
    };
    c.inet->set_url(server.url() + traytest::kCheck);
    ASSERT_TRUE(c.inet->execute_get());
    while (c.inet->still_executing()) c.inet->wait_activity(50);
    while (!c.inet->get_chunk(1024).empty()) {
    }
    EXPECT_EQ(seen, (std::vector<std::string>{traycenter::Inet_State_Text(plat::icRequesting),
                                              traycenter::Inet_State_Text(plat::icResponseReceived),
                                              traycenter::Inet_State_Text(plat::icResponseCompleted)}));
    // A server that is gone: the error's text.
    c.inet->set_url("http://127.0.0.1:1/x");
    ASSERT_TRUE(c.inet->execute_get());
    while (c.inet->still_executing()) c.inet->wait_activity(50);
    EXPECT_EQ(c.text->Text.get(), "호스트 컴퓨터와 통신하는데 오류가 발생하였습니다.");
  }
  EXPECT_EQ(traycenter::Inet_State_Text(12), "요청이 완료되고 모든 데이터를 받았습니다.");
  EXPECT_EQ(traycenter::Inet_State_Text(13), "");
}

}  // namespace
