/*
 * Lets the user choose the update option and, for option "3", a weekday and an hour, and evaluates
 * that schedule and the postponement for the main window's timers. The choice lives in the ini
 * keys opt and optdate: Form_Load turns them into controls and cmd_Ok_Click writes them back.
 * Option_Time_Check and Later_Wait_Over work without the dialog and only compare stored text with
 * the clock. Bad stored values fall back to a default or count as elapsed, so an offer isn't held
 * back for good.
 */
#include "traycenter/frmOption.h"

#include <cstdio>

#include "common/get_userinfo.h"
#include "common/user_Msg.h"
#include "forms/clock.h"
#include "platform/text.h"
#include "traycenter/Tray_Program.h"

namespace traycenter {

namespace {

constexpr int kShowDelayMs = 100;
constexpr int kWeekdays = 8;  // every day, then Sunday to Saturday
constexpr int kHours = 24;
constexpr int kDefaultHour = 3;

// A whole number 0 to max; nullopt otherwise.
std::optional<int> Small_Number(std::string_view text, int max) {
  // Text that isn't a number is refused like one out of range: with max 23, "23" passes and "24"
  // doesn't.
  const auto v = plat::parse_int(text);
  if (!v || *v < 0 || *v > max) return std::nullopt;
  return static_cast<int>(*v);
}

std::string Two_Digits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

frmOption::frmOption(Tray_Program& p) : Form("frmOption"), p_(p) {
  BorderStyle = forms::vbFixedDialog;
  ShowInTaskbar = false;
  StartUpPosition = forms::vbStartUpScreen;
  MinButton = false;
  MaxButton = false;
  // Wide enough for the longest choice of the English texts on one line.
  Width = 6870;
  Height = 4500;
  Frame1.Move(120, 120, 6525, 2835);
  Option3.Move(240, 360, 6100, 255);
  Combo1.Move(480, 720, 1500, 315);
  // Style 2 is a pure drop-down list, so only the listed entries can be chosen and nothing can be
  // typed.
  Combo1.Style = 2;
  Combo2.Move(3000, 720, 1100, 315);
  Combo2.Style = 2;
  lbl_Time.Move(4680, 760, 900, 255);
  Option2.Move(240, 1200, 6100, 255);
  Option1.Move(240, 1680, 6100, 255);
  Option4.Move(240, 2160, 6100, 255);
  lbl_label.Move(720, 3060, 5800, 500);
  lbl_label.WordWrap = true;
  Image1.Move(120, 3060, 480, 480);
  cmd_Ok.Move(3960, 3600, 1215, 375);
  cmd_Cancle.Move(5280, 3600, 1215, 375);
  // Enter is OK, Esc Cancel.
  cmd_Ok.Default = true;
  cmd_Cancle.Cancel = true;
  cmd_Dec.Visible = false;
  cmd_Dec.Enabled = false;
  Timer1.Interval = kShowDelayMs;
  Timer1.Enabled = false;
  // Form_Load starts this timer, so the window is shown by a later tick, when its texts and
  // choices are already set.
  Timer1.Tick = [this] {
    Timer1.Enabled = false;
    Show();
  };
  Option3.Click = [this] { Schedule_Enable(true); };
  for (forms::OptionButton* o : {&Option2, &Option1, &Option4}) o->Click = [this] { Schedule_Enable(false); };
  cmd_Ok.Click = [this] { cmd_Ok_Click(); };
  cmd_Cancle.Click = [this] { cmd_Cancle_Click(); };
}

void frmOption::Schedule_Enable(bool on) {
  Combo1.Enabled = on;
  Combo2.Enabled = on;
  lbl_Time.Enabled = on;
}

void frmOption::Form_Load() {
  Caption = common::Lang_Msg_Get("title_msg2");
  const std::string held = common::Update_Option_Get();
  p_.st.Held_Option = held;
  // Must come before the schedule is selected below, because it refills both lists and resets
  // their selection.
  Option_Text_Set(*this);
  if (held == "1") {
    Option1.Value = true;
  } else if (held == "3") {
    Option3.Value = true;
    const auto sched = Option_Schedule_Parse(common::Center_Ini_Read("userinfo", "optdate"));
    // A missing or malformed schedule selects the default one.
    const Option_Schedule s = sched.value_or(Option_Schedule{});
    // The list positions are the stored numbers themselves: "2,15" selects Monday, since 0 is
    // every day and 1 is Sunday, and 15:00.
    Combo1.ListIndex = s.weekday;
    Combo2.ListIndex = s.hour;
  } else if (held == "4") {
    Option4.Value = true;
  } else {
    // Any value other than "1", "3" or "4" is shown as option 2.
    Option2.Value = true;
  }
  // Sets the lists for the loaded choice, without relying on a click of the option button.
  Schedule_Enable(Option3.Value);
  Timer1.Enabled = true;
}

void frmOption::Form_Activate() {
  if (cmd_Ok.Enabled && cmd_Ok.Visible) cmd_Ok.SetFocus();
}

void Option_Text_Set(frmOption& f) {
  using common::Lang_Msg_Get;
  f.Frame1.Caption = Lang_Msg_Get("opt_title");
  f.Option1.Caption = Lang_Msg_Get("opt_opt1");
  f.Option2.Caption = Lang_Msg_Get("opt_opt2");
  f.Option3.Caption = Lang_Msg_Get("opt_opt3");
  f.Option4.Caption = Lang_Msg_Get("opt_opt4");
  f.lbl_label.Caption = Lang_Msg_Get("opt_opt5");
  f.cmd_Ok.Caption = Lang_Msg_Get("opt_but_ok");
  f.cmd_Cancle.Caption = Lang_Msg_Get("opt_but_cancel");
  f.Combo1.Clear();
  // The text keys count from 1 and the list from 0, so opt_combo1_1 is the entry for every day.
  for (int i = 0; i < kWeekdays; ++i) f.Combo1.AddItem(Lang_Msg_Get("opt_combo1_" + std::to_string(i + 1)));
  f.Combo1.ListIndex = 0;
  f.Combo2.Clear();
  for (int h = 0; h < kHours; ++h) f.Combo2.AddItem(Two_Digits(h) + ":00");
  f.Combo2.ListIndex = kDefaultHour;
  // "placement@unit": "right" puts the unit after the hour, anything else before it.
  const std::string time = Lang_Msg_Get("opt_time");
  // "right@h" gives the placement "right" and the unit "h". Without an '@' the whole text is the
  // placement and the unit stays empty.
  const size_t at = time.find('@');
  const std::string placement = at == std::string::npos ? time : time.substr(0, at);
  f.lbl_Time.Caption = at == std::string::npos ? "" : time.substr(at + 1);
  if (plat::iequals(plat::trim(placement), "right")) {
    f.Combo2.Left = 3000;
    f.lbl_Time.Left = 4680;
  } else {
    // The unit goes between the two lists. With the constructor's sizes it lands at 480 + 1500 +
    // 150 = 2130 and the hour list at 2130 + 900 + 200 = 3230.
    f.lbl_Time.Left = f.Combo1.Left + f.Combo1.Width + 150;
    f.Combo2.Left = f.lbl_Time.Left + f.lbl_Time.Width + 200;
  }
}

void frmOption::cmd_Ok_Click() {
  // Read again when OK is pressed, so the comparisons below are made with what is stored now and
  // not with what the dialog loaded.
  const std::string held = common::Update_Option_Get();
  p_.st.Held_Option = held;
  if (Option1.Value && held != "1") common::Center_Ini_Write("userinfo", "opt", "1");
  if (Option2.Value && held != "2") common::Center_Ini_Write("userinfo", "opt", "2");
  if (Option3.Value) {
    const std::string sched = std::to_string(Combo1.ListIndex) + "," + std::to_string(Combo2.ListIndex);
    // The schedule can change while the option stays "3", so both are compared; if either differs,
    // both keys are written.
    if (held != "3" || plat::trim(sched) != plat::trim(common::Center_Ini_Read("userinfo", "optdate"))) {
      common::Center_Ini_Write("userinfo", "opt", "3");
      common::Center_Ini_Write("userinfo", "optdate", sched);
    }
  }
  if (Option4.Value && held != "4") common::Center_Ini_Write("userinfo", "opt", "4");
  Close_Dialog();
}

void frmOption::cmd_Cancle_Click() { Close_Dialog(); }

void frmOption::Close_Dialog() {
  Unload();
  if (p_.st.Command_Line == "-opt") forms::End();
}

void frmOption::Form_Unload(int& Cancel) {
  (void)Cancel;
  // The dialog alone is the whole program on the "-opt" road: closing it in any way ends it.
  if (p_.st.Command_Line == "-opt") forms::End();
}

// ---- schedule ----

void Option_Timer_Start(Tray_Program& p) { p.Main_Form.Timer_Option.Enabled = true; }

std::optional<Option_Schedule> Option_Schedule_Parse(std::string_view optdate) {
  const size_t comma = optdate.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  // The weekday may be 0 to 7 and the hour 0 to 23: "2,15" is accepted, "8,3" and "0,24" are not.
  // One bad half rejects the whole text.
  const auto day = Small_Number(optdate.substr(0, comma), kWeekdays - 1);
  const auto hour = Small_Number(optdate.substr(comma + 1), kHours - 1);
  if (!day || !hour) return std::nullopt;
  return Option_Schedule{*day, *hour};
}

bool Option_Time_Check() {
  std::string optdate = common::Center_Ini_Read("userinfo", "optdate");
  if (optdate.empty()) {
    // The default is also stored, so the options dialog then shows the schedule that is really
    // used.
    common::Center_Ini_Write("userinfo", "optdate", kDefaultOptDate);
    optdate = kDefaultOptDate;
  }
  // A malformed schedule reads as the default, so the install offer still comes.
  const Option_Schedule s = Option_Schedule_Parse(optdate).value_or(Option_Schedule{});
  const plat::LocalTime now = forms::Now();
  // Weekday 0 means every day; other values use the dialog's numbering, with Sunday as 1.
  if (s.weekday != 0 && forms::Weekday(now) != s.weekday) return false;
  // Equal width makes the text comparison agree with the numbers: "09" sorts before "10", which
  // "9" would not. The test holds from the hour to the end of the day, so with hour 3 a program
  // started at 20:00 still gets its offer.
  return Two_Digits(now.hour) >= Two_Digits(s.hour);
}

// ---- postponement ----

std::optional<int> Later_Wait_Minutes(std::string_view choice) {
  static constexpr int kWaits[] = {30, 60, 120, 240, 480, 600};
  const std::string c = std::string(choice);
  // Exactly one digit from 0 to 5 gets through, which keeps the table index in range: "3" gives
  // 240 minutes, while "6" and "10" give nothing.
  if (c.size() != 1 || c[0] < '0' || c[0] > '5') return std::nullopt;
  return kWaits[c[0] - '0'];
}

bool Later_Wait_Over(std::string_view later) {
  // The value is "choice,time stamp". Every part that can't be read ends the wait, so a damaged
  // key can't postpone updates for good.
  const size_t comma = later.find(',');
  if (comma == std::string_view::npos) return true;
  const auto wait = Later_Wait_Minutes(later.substr(0, comma));
  if (!wait) return true;
  const auto stamp = forms::stamp_parse(later.substr(comma + 1));
  if (!stamp) return true;
  plat::LocalTime now = forms::Now();
  const int64_t minutes = forms::minutes_between(*stamp, now);
  // The stamp lies in the future, for instance after the clock was set back; waiting for it could
  // take far longer than was chosen.
  if (minutes < 0) return true;
  // For choice "1" the wait is 60 minutes: 59 is still too early, 60 is enough.
  return minutes >= *wait;
}

}  // namespace traycenter
