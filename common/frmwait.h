#pragma once
// The one-device driver install dialog: installs the driver of a present device from its INF
// folder through the device-install library, tells the user the outcome and offers the
// restart that a driver install usually needs. Texts come from brow_string.xml of the
// program folder.
//
// Two ways to use it: fill hw_id and s_path and show the form (the install starts 100 ms after
// it is shown, under its "installing" label), or call setup_xp directly, which loads the
// form without showing it.

#include <string>
#include <string_view>

#include "forms/controls.h"
#include "forms/form.h"

namespace common {

class frmwait : public forms::Form {
 public:
  frmwait();

  forms::TextBox hw_id{this, "hw_id"};    // hardware ID of the device (hidden)
  forms::TextBox s_path{this, "s_path"};  // folder of the driver (hidden)
  forms::Label msg{this, "msg"};
  forms::Timer Timer2{this, "Timer2"};

  // The OS code the program keeps, for the restart; Os_Short_Code when it is empty.
  std::string Os_Code;

  // The text of the first element "//TERM[@NO='number']" (any element TERM when the number
  // is empty) of <program folder>\brow_string.xml; empty when nothing matches.
  std::string get_xmlfile(std::string_view term, std::string_view number);

  // Installs the driver (nothing for the hardware ID "not found"), asks for the restart after
  // a success or tells the failure, and unloads the form.
  void setup_xp(const std::string& hardware_id, const std::string& driver_folder);

 protected:
  void Form_Load() override;
  void Form_Activate() override;

 private:
  void Timer2_Timer();
};

}  // namespace common
