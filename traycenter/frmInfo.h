#pragma once
// The program information window (product title and the installed program-file version),
// and the reader of the server's notices.

#include <string>

#include "forms/forms.h"

namespace traycenter {

class Tray_Program;

class frmInfo : public forms::Form {
 public:
  explicit frmInfo(Tray_Program& p);
  forms::Image Image1{this, "Image1"};
  forms::Label lbl_Ver{this, "lbl_Ver"};
  forms::CommandButton cmd_Ok{this, "cmd_Ok"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;

 private:
  Tray_Program& p_;
};

// Adds the notices of msgread.xml (program folder) that apply to this machine to okmsg.xml.
void Server_Notice_Read(Tray_Program& p);

// The text of "//KOR/MSG1" of msg_lang.xml; empty when missing.
std::string Notice_Text_Get();

}  // namespace traycenter
