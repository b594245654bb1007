#pragma once
// The update option dialog (notify, download then notify, download then install on a
// schedule, off), the schedule check that opens the install offer, and the postponement
// check of [userinfo] later.

#include <optional>
#include <string>
#include <string_view>

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

class frmOption : public forms::Form {
 public:
  explicit frmOption(Tray_Program& p);

  forms::Frame Frame1{this, "Frame1"};
  forms::OptionButton Option3{this, "Option3", &Frame1};
  forms::OptionButton Option2{this, "Option2", &Frame1};
  forms::OptionButton Option1{this, "Option1", &Frame1};
  forms::OptionButton Option4{this, "Option4", &Frame1};
  forms::ComboBox Combo1{this, "Combo1", &Frame1};
  forms::ComboBox Combo2{this, "Combo2", &Frame1};
  forms::Label lbl_Time{this, "lbl_Time", &Frame1};
  forms::Label lbl_label{this, "lbl_label"};
  forms::Image Image1{this, "Image1"};
  forms::CommandButton cmd_Ok{this, "cmd_Ok"};
  forms::CommandButton cmd_Cancle{this, "cmd_Cancle"};
  forms::CommandButton cmd_Dec{this, "cmd_Dec"};
  forms::Timer Timer1{this, "Timer1"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  void Schedule_Enable(bool on);
  void cmd_Ok_Click();
  void cmd_Cancle_Click();
  void Close_Dialog();

  Tray_Program& p_;
};

// Captions and lists of the dialog from the text table.
void Option_Text_Set(frmOption& f);

// Switches the main window's schedule timer on.
void Option_Timer_Start(Tray_Program& p);

// Whether the install offer of option 3 is due now.
bool Option_Time_Check();

// The schedule "index,hour" of [userinfo] optdate as read for the check: a value that is not
// a weekday index 0 to 7, a comma and an hour 0 to 23 reads as the default "0,3".
struct Option_Schedule {
  int weekday = 0;  // 0 every day, 1 Sunday to 7 Saturday
  int hour = 3;
};
std::optional<Option_Schedule> Option_Schedule_Parse(std::string_view optdate);
inline constexpr std::string_view kDefaultOptDate = "0,3";

// Minutes a postponement choice waits; nullopt for a choice outside "0" to "5" (no wait).
std::optional<int> Later_Wait_Minutes(std::string_view choice);

// Whether the postponement in a [userinfo] later value is over now. A value without a
// comma, with a stamp that does not read as "yy/mm/dd hh:mm" or with a stamp in the future
// is over, so that a bad value cannot hold the cycle back for good.
bool Later_Wait_Over(std::string_view later);

}  // namespace traycenter
