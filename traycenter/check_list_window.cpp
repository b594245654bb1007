// The list windows' shared part: loading, showing, scrolling, ticking with the prerequisite
// question, select and unselect all, the start button, the close spot, Alt+F4 and dragging.

#include "traycenter/check_list_window.h"

#include "common/get_userinfo.h"
#include "common/killapp.h"
#include "common/trans.h"
#include "common/user_Msg.h"
#include "engine/install_order.h"
#include "platform/text.h"
#include "traycenter/Tray_Program.h"
#include "traycenter/Updating_Window.h"
#include "traycenter/notice_window.h"
#include "traycenter/skin.h"
#include "traycenter/user_Msg.h"
#include "traycenter/user_Scroll.h"

namespace traycenter {

namespace {

using common::Lang_Msg_Get;

// One-shot delay before the rows are built; Form_Load starts it and Timer1_Timer stops it.
constexpr int kShowDelayMs = 100;
constexpr int kAniMs = 250;
constexpr int kAniFrames = 4;
constexpr int kTickPauseMs = 10;
constexpr int kTitleIndent = 70;
constexpr forms::Color kRowGrey = forms::RGB(77, 77, 77);
constexpr forms::Color kLineGrey = forms::RGB(209, 208, 208);
constexpr forms::Color kWhite = forms::RGB(255, 255, 255);
constexpr forms::Color kBlack = forms::RGB(0, 0, 0);
// The header bar behind a group's caption: a pale band with a darker foot.
constexpr forms::Color kBarFill = forms::RGB(233, 238, 248);
constexpr forms::Color kBarFoot = forms::RGB(190, 200, 225);

// Paints the bar in memory: the whole area gets kBarFill, then the bottom pixel row is overwritten
// with kBarFoot. At 15 twips a pixel the 6600 by 600 bar becomes 440 by 40 pixels, with row 39 as
// its foot. The height must come to at least one pixel, because the foot is indexed by h - 1.
forms::Picture header_bar_picture(int width_twips, int height_twips) {
  const int w = width_twips / forms::TwipsPerPixel, h = height_twips / forms::TwipsPerPixel;
  std::vector<forms::Color> px(static_cast<size_t>(w) * h, kBarFill);
  for (int x = 0; x < w; ++x) px[static_cast<size_t>(h - 1) * w + x] = kBarFoot;
  return forms::Picture::from_pixels(w, h, std::move(px));
}

}  // namespace

// Sets what stays the same between openings: the layout in twips, the fonts, the timers and the
// event handlers. Whatever depends on the skin or the language waits for Form_Load.
Check_List_Window::Check_List_Window(Tray_Program& p, std::string name, std::string design_caption, Kind kind)
    : Form(std::move(name)), p_(p), kind_(kind) {
  BorderStyle = forms::vbBSNone;
  ShowInTaskbar = false;
  KeyPreview = true;
  Caption = design_caption;
  Width = kWidth;
  Height = kHeight;
  img_MAni.Move(300, 690, 480, 480);
  Label2.Move(930, 900, 5900, 300);
  Label2.Font.Bold = true;
  Label2.WordWrap = true;
  Label2.BackStyle = 0;
  Picture1.Move(kBoxLeft, kBoxTop, kBoxWidth, kBoxHeight);
  Picture1.BackColor = kWhite;
  Picture1.BorderStyle = 0;
  Picture1.Visible = false;
  VScroll1.Move(kBoxWidth - kScrollWidth, 0, kScrollWidth, kBoxHeight);
  VScroll1.LargeChange = 2;
  VScroll1.SmallChange = 1;
  // Lies left of the window's visible area as a place to park the keyboard focus; the scroll bar's
  // handlers send the focus here so that the bar does not hold it.
  txtFos.Move(-3000, 0, 300, 285);
  List1.Visible = false;
  List2.Visible = false;
  List2.Sorted = true;
  cmdAllSelect.Move(240, 6240, 1350, 360);
  cmdAllCancel.Move(1680, 6240, 1350, 360);
  cmdStart.Move(5490, 6210, 1350, 420);
  Img_Exit.Move(6600, 105, 300, 300);
  Imgcur.Visible = false;
  for (int i = 0; i < kAniFrames; ++i) img_AAni(i).Visible = false;

  // Element 0 of the rows and headers; loaded elements copy it.
  img_Dot(0).Move(0, 0, kBoxWidth, kBarHeight);
  Shape_T(0).Move(kCaptionLeft, 0);
  Shape_T(0).AutoSize = true;
  Shape_T(0).BackStyle = 0;
  Shape_T(0).Font.Bold = true;
  Check1(0).Move(kCheckLeft, 0, kCheckWidth, kCheckHeight);
  Check1(0).Font.Bold = true;
  Check1(0).BackColor = kWhite;
  Check1(0).Value.set_raw(1);
  lbl_label(0).Move(kDescLeft, 0, kDescWidth);
  lbl_label(0).AutoSize = true;
  lbl_label(0).WordWrap = true;
  lbl_label(0).BackStyle = 0;
  Line1(0).X1 = kLineLeft;
  Line1(0).X2 = kLineRight;
  for (forms::Font* f : {&Label2.Font, &Shape_T(0).Font, &Check1(0).Font}) {
    f->Name = "굴림";
    f->Size = 9;
    f->Charset = 129;  // Korean
  }

  Timer1.Interval = kShowDelayMs;
  Timer1.Enabled = false;
  Timer1.Tick = [this] { Timer1_Timer(); };
  Timer_Ani.Interval = kAniMs;
  Timer_Ani.Enabled = false;
  Timer_Ani.Tick = [this] { Timer_Ani_Timer(); };

  VScroll1.Change = [this] {
    Check_List_Scroll(p_, *this, VScroll1.Value);
    txtFos.SetFocus();
  };
  VScroll1.Scroll = VScroll1.Change;
  VScroll1.GotFocus = [this] { txtFos.SetFocus(); };
  VScroll1.KeyUp = [this](int&, int) { txtFos.SetFocus(); };
  Check1.Click = [this](int n) {
    // box_set raises setting_ while code writes a box, so a Click caused by that write ends here.
    // Without the check, Select all could open the prerequisite question row after row.
    if (setting_) return;
    if (Check1(n).Value == 1)
      Item_Select(n);
    else
      Item_Calcel(n);
  };
  Check1.MouseMove = [this](int n, int, int, float, float) { Check1(n).MousePointer = kHandPointer; };
  cmdAllSelect.Click = [this] { all_set(1); };
  cmdAllCancel.Click = [this] { all_set(0); };
  cmdStart.Click = [this] { cmdStart_Click(); };
  Img_Exit.Click = [this] { close_window(); };
  // Enter starts at first, Tab moves to Select all and Cancel all; Esc closes the list as
  // its close mark does.
  Key_Buttons = {&cmdStart, &cmdAllSelect, &cmdAllCancel};
  Cancel_Button = &Img_Exit;
  hover_button_wire(cmdAllSelect, cmdAllSelect_o);
  hover_button_wire(cmdAllCancel, cmdAllCancel_o);
  hover_button_wire(cmdStart, cmdStart_o);
  Img_Exit.MouseMove = [this](int, int, float, float) { Img_Exit.MousePointer = kHandPointer; };
}

void Check_List_Window::Form_Load() {
  // Each opening starts from the design: the rows and headers of an earlier opening go.
  p_.lists = Check_List_State{};
  VScroll1.Value.set_raw(0);
  img_Dot.Unload_All();
  Shape_T.Unload_All();
  Check1.Unload_All();
  lbl_label.Unload_All();
  Line1.Unload_All();
  // Goes through box_set rather than a plain write: List1 still holds the rows of the earlier
  // opening here, and a Click taken for a user's tick would save a selection for its first id.
  box_set(0, 1);
  Check1(0).Visible = false;
  lbl_label(0).Visible = false;
  Line1(0).Visible = false;
  img_Dot(0).Visible = false;
  Shape_T(0).Visible = false;
  Picture1.Visible = false;
  List1.Clear();
  List2.Clear();

  skin_ = Skin_Folder(p_);
  Picture = forms::LoadPicture(skin_ + "tp2_main.bmp");
  hover_button_set(cmdAllSelect, cmdAllSelect_o, skin_, "b_allselect");
  hover_button_set(cmdAllCancel, cmdAllCancel_o, skin_, "b_unselect");
  hover_button_set(cmdStart, cmdStart_o, skin_, kind_.start_picture);
  for (int i = 0; i < kAniFrames; ++i)
    img_AAni(i).Picture = forms::LoadPicture(skin_ + "ic1_" + std::to_string(i + 1) + ".bmp");
  img_Dot(0).Picture = header_bar_picture(kBoxWidth, kBarHeight);
  frame_ = 0;
  Timer_Ani.Enabled = true;

  Caption = Lang_Msg_Get("title_msg1");
  Width = kWidth;
  Height = kHeight;
  // The region is in pixels, the form in twips: at 15 twips a pixel, 7080 by 7020 is 472 by 468.
  common::Corner_Region_Set(*this, common::Trans_Key_Color, kRegionWidth, kRegionHeight);
  // A list to read and tick: in the middle of the screen.
  Place_Centred(*this);

  Label2.ForeColor = kMarkColor;
  Shape_T(0).ForeColor = kRowGrey;
  Check1(0).ForeColor = kRowGrey;
  lbl_label(0).ForeColor = kRowGrey;
  Line1(0).BorderColor = kLineGrey;

  TopMost = true;
  Timer1.Enabled = true;
}

// Runs once per opening, as it stops its own timer first. It builds the rows, then either shows
// the window on the backdrop or, for an empty download list, closes it and goes straight to
// start_run. An empty install list is still shown, and its start button then answers with the
// nothing-ticked message.
void Check_List_Window::Timer1_Timer() {
  Timer1.Enabled = false;
  TopMost = false;
  Get_Update_ListLoad();
  if (download_list() && p_.lists.List_Filled == 0) {
    // Nothing to choose: the download of what is selected starts at once.
    Timer_Ani.Enabled = false;
    Unload();
    start_run();
    return;
  }
  p_.Backdrop_Show(*this, kind_.owner);
}

void Check_List_Window::Timer_Ani_Timer() {
  forms::Do_Events();
  forms::Sleep(kTickPauseMs);
  // Do_Events may have let a click close the window, so the frame changes only while the form is
  // still loaded.
  if (!Loaded()) return;
  img_MAni.Picture = img_AAni(frame_).Picture;
  frame_ = (frame_ + 1) % kAniFrames;
}

void Check_List_Window::Get_Update_ListLoad() {
  Check_List_Build(p_, *this);
  const Check_List_State& s = p_.lists;
  // List_Max is the index of the last row, not a count: three rows give 2.
  VScroll1.Max = s.List_Max;
  // The list fits when it is empty, when its last row has no line, or when that line plus 15 twips
  // ends inside the box. With the box 4335 high, a last line at 4320 fits and one at 4335 brings
  // up the bar.
  const bool fits = !s.List_Filled || !Line1.Exists(s.List_Max) || Picture1.Height >= Line1(s.List_Max).Y1 + 15;
  VScroll1.Visible = !fits;
  VScroll1.Enabled = !fits;
  Picture1.Visible = true;
}

// Row 0 stays, because it is the element the other rows are copied from.
void Check_List_Window::Unload_Update_List() {
  for (int n = 1; n <= p_.lists.List_Max; ++n) {
    Check1.Unload(n);
    lbl_label.Unload(n);
  }
}

void Check_List_Window::box_set(int n, int value) {
  if (!Check1.Exists(n)) return;
  setting_ = true;
  Check1(n).Value = value;
  setting_ = false;
}

// The row is saved as ticked before its prerequisites are looked at, which also ends circular
// ones: if A needs B and B needs A, ticking A saves A, the question ticks B, and B's own check
// finds A already at "1" and asks nothing. Answering No leaves this row ticked.
void Check_List_Window::Item_Select(int n) {
  const std::string id = List1.List(n);
  box_set(n, 1);
  select_save(id, "1");
  forms::Do_Events();
  forms::Sleep(kTickPauseMs);
  User_Condition_Value_Check(engine::Condition_Get(p_.e, id), "0", "1", id);
}

// Mirror of Item_Select that looks the other way along the dependency, at the ids that need this
// one. Answering No leaves those ticked while this row stays unticked.
void Check_List_Window::Item_Calcel(int n) {
  const std::string id = List1.List(n);
  box_set(n, 0);
  select_save(id, "0");
  forms::Do_Events();
  forms::Sleep(kTickPauseMs);
  User_Condition_Value_Check(engine::Dependent_Ids_Get(p_.e, id), "1", "0", id);
}

// Collects the ids still in state parSelGet, lists their titles in the modal question and, on Yes,
// sends each through its row. For parStr "A, B,C" with A already ticked, selecting leaves "B,C" to
// ask about. An empty parStr, "0" or no id left over means no question.
void Check_List_Window::User_Condition_Value_Check(std::string_view parStr, std::string_view parSelGet,
                                                   std::string_view parSelSet, std::string_view parId) {
  if (parStr.empty() || parStr == "0") return;
  std::string& act = p_.lists.Condition_Act_List;
  act.clear();
  frmMsgConShow& d = p_.MsgConShow;
  forms::RichTextBox& titles = d.Title_List;
  titles.set_Text("");
  titles.set_SelIndent(kTitleIndent);
  for (const std::string& raw : plat::split(parStr, ',')) {
    const std::string id = plat::trim(raw);
    if (id.empty() || select_get(id) != parSelGet) continue;
    // Moving the insertion point to the end makes each title append to the earlier ones; the first
    // goes in without a line break.
    titles.set_SelStart(titles.length());
    titles.set_SelColor(kBlack);
    titles.set_SelText((titles.length() > 0 ? "\r\n" : "") + Reason_Title_Get(p_, id));
    act += (act.empty() ? "" : ",") + id;
  }
  if (act.empty()) return;
  const bool selecting = parSelSet == "1";
  d.Label1.Caption = Lang_Msg_Get(selecting ? "con_msg0" : "con_msg5");
  d.Label2.Caption = Lang_Msg_Get(selecting ? "con_msg1" : "con_msg6") + Reason_Title_Get(p_, parId) +
                     Lang_Msg_Get(selecting ? "con_msg11" : "con_msg61");
  d.Label3.Caption = Lang_Msg_Get(selecting ? "con_msg2" : "con_msg7");
  // Cleared before the modal window opens, so that a Yes left from an earlier question cannot
  // count as the answer to this one.
  p_.st.Dialog_Answer = 0;
  d.Show(forms::vbModal);
  if (p_.st.Dialog_Answer != 1) return;
  // The nested rows ask again and refill the list, so this level walks its own copy.
  const std::vector<std::string> ids = plat::split(act, ',');
  // States are not read again here: if B's nested question has already ticked C, C is still
  // processed in its turn, and asks only about prerequisites of its own that remain unticked.
  for (const std::string& id : ids) {
    int row = -1;
    // Looks the row up afresh for each id, ignoring case; an id with no row in the list is
    // skipped.
    for (int i = 0; i < List1.ListCount() && row < 0; ++i)
      if (plat::iequals(List1.List(i), id)) row = i;
    if (row < 0) continue;
    if (selecting)
      Item_Select(row);
    else
      Item_Calcel(row);
  }
}

// Sets and saves each row directly, without the prerequisite question, since every row ends in the
// same state. List_Filled guards the loop, which would otherwise treat row 0 of an empty list as
// an item.
void Check_List_Window::all_set(int value) {
  if (!p_.lists.List_Filled) return;
  for (int n = 0; n <= p_.lists.List_Max; ++n) {
    box_set(n, value);
    select_save(List1.List(n), value ? "1" : "0");
  }
}

void Check_List_Window::cmdStart_Click() {
  const Check_List_State& s = p_.lists;
  bool any = false;
  // Only the rows of the list count: an empty list has no row to start.
  for (int n = 0; s.List_Filled && n <= s.List_Max; ++n) {
    // A row without a box counts as unticked. The loop does not stop at the first tick, so each
    // row's state is saved.
    const bool on = Check1.Exists(n) && Check1(n).Value == 1;
    select_save(List1.List(n), on ? "1" : "0");
    any = any || on;
  }
  if (!any) {
    forms::MsgBox(Lang_Msg_Get(kind_.check_all[0]) + "\r\n\r\n" + Lang_Msg_Get(kind_.check_all[1]),
                  forms::vbInformation, Caption.get());
    return;
  }
  // Claimed after the check for ticks, so a start with nothing ticked does not use up the single
  // install run, and before Do_Events below, during which a second click could come in. A download
  // start makes no claim.
  if (!download_list() && !Install_Run_Claim(p_)) return;
  // The icon's double click no longer opens a list once a run has been started from it.
  p_.st.Dbl_Click_Target = "";
  if (!download_list()) {
    common::Process_Kill("Tessaly.exe");
    forms::Do_Events();
  }
  p_.Trans.Hide();
  p_.Trans.Unload();
  Hide();
  Unload();
  // Comes last, when the backdrop and window are gone. The form object itself outlives Unload,
  // being a member of Tray_Program.
  start_run();
}

// Closes without starting anything. Ticks made so far stay saved, and Dbl_Click_Target is left
// alone, unlike in cmdStart_Click.
void Check_List_Window::close_window() {
  p_.Trans.Hide();
  p_.Trans.Unload();
  Hide();
  Unload();
}

void Check_List_Window::Form_KeyUp(int& KeyCode, int Shift) { Alt_F4_Key(p_, *this, KeyCode, Shift); }

// Puts the buttons back to element 0 of their picture pairs once the pointer moves over the form
// itself.
void Check_List_Window::normal_pictures() {
  cmdAllSelect.Picture = cmdAllSelect_o(0).Picture;
  cmdAllCancel.Picture = cmdAllCancel_o(0).Picture;
  cmdStart.Picture = cmdStart_o(0).Picture;
}

void Check_List_Window::Form_MouseDown(int Button, int, float X, float Y) {
  if (Button != forms::vbLeftButton) return;
  p_.Trans.Hide();
  drag_ = true;
  p_.st.Dialog_Drag_Flag = true;
  p_.Trans.Timer2.Enabled = true;
  press_x_ = X;
  press_y_ = Y;
}

void Check_List_Window::Form_MouseMove(int, int, float X, float Y) {
  normal_pictures();
  // X and Y are relative to the window, so the press point is kept unchanged: pressed at 100 and
  // now at 130, the window moves 30 right, which brings the pointer back to 100 within it.
  if (drag_) Move(Left + static_cast<int>(X - press_x_), Top + static_cast<int>(Y - press_y_));
}

// Releasing any button ends the drag, though only the left one starts it.
void Check_List_Window::Form_MouseUp(int, int, float, float) {
  drag_ = false;
  p_.st.Dialog_Drag_Flag = false;
}

}  // namespace traycenter
