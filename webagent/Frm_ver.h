#pragma once
// The version window: a small skinned window over the main program with the update center's
// version and the computer's model. It is closed with its exit picture; Alt+F4 asks whether
// the main program should end too. Closing it sets the agent's popup_done.

#include "forms/forms.h"
#include "webagent/agent.h"

namespace webagent {

class Frm_ver : public forms::Form {
 public:
  explicit Frm_ver(Agent& a);

  static constexpr int kLeft = 1643;
  static constexpr int kTop = 2130;
  static constexpr int kWidth = 5850;
  static constexpr int kHeight = 1830;
  // The exit picture, a square at the top right.
  static constexpr int kExitLeft = 5400;
  static constexpr int kExitTop = 60;
  static constexpr int kExitSize = 360;
  static constexpr int kF4 = 115;
  static constexpr int kAltMask = 4;

  forms::ControlArray<forms::Label> Label1{this, "Label1", {0, 1, 2, 3}};
  forms::Image Img_Exit{this, "Img_Exit"};

 protected:
  void Form_Load() override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

 private:
  Agent& a_;
};

}  // namespace webagent
