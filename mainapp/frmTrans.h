#pragma once
// The main window's translucent shadow: a layered window a little larger than the main
// window, behind it (it owns the main window), following it after a drag and hiding while
// the main window is minimised; Alt+F4 over it asks the quit question as over the main
// window. And the quit question itself: the skinned yes/no window with the main program's
// pictures, shown without modality while the asking handler waits for its answer.

#include <string>

#include "forms/forms.h"

namespace mainapp {

struct Main_Program;
struct Main_Windows;

// Shadow size in twips, its region in pixels, its alpha and its place against the main window.
inline constexpr int kShadowWidth = 9330;
inline constexpr int kShadowHeight = 6300;
inline constexpr int16_t kShadowRegionWidth = 622;
inline constexpr int16_t kShadowRegionHeight = 420;
inline constexpr int kShadowAlpha = 180;
inline constexpr int kShadowOffset = 105;

class frmTrans : public forms::Form {
 public:
  frmTrans(Main_Program& p, Main_Windows& w);

  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};
  forms::Timer Timer3{this, "Timer3"};

  // Places the shadow 105 twips left of and above the main window.
  void Shadow_Place();

 protected:
  void Form_Load() override;
  void Form_KeyUp(int& KeyCode, int Shift) override;
  // Drawn again (shown, restored) once its kept drawing is off: it goes where the main
  // window is.
  void Form_Paint() override;

 private:
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer3_Timer();
  Main_Program& p_;
  Main_Windows& w_;
};

// Question window size in twips and its region in pixels.
inline constexpr int kQuestionWidth = 3795;
inline constexpr int kQuestionHeight = 1950;
inline constexpr int16_t kQuestionRegionWidth = 253;
inline constexpr int16_t kQuestionRegionHeight = 130;
// Its Yes and No buttons, in twips.
inline constexpr int kQuestionYesLeft = 870;
inline constexpr int kQuestionNoLeft = 2085;
inline constexpr int kQuestionButtonTop = 1425;
inline constexpr int kQuestionButtonWidth = 1155;
inline constexpr int kQuestionButtonHeight = 420;

class frmMsgCDShow : public forms::Form {
 public:
  frmMsgCDShow(Main_Program& p, Main_Windows& w);

  forms::Label Label1{this, "Label1"};
  forms::Label Label2{this, "Label2"};
  forms::Image img_Yes{this, "img_Yes"};
  forms::Image img_No{this, "img_No"};
  forms::Image Img_Exit{this, "Img_Exit"};
  forms::Image Imgcur{this, "Imgcur"};
  forms::ControlArray<forms::Image> img_Yes_o{this, "img_Yes_o", {0, 1}};
  forms::ControlArray<forms::Image> img_No_o{this, "img_No_o", {0, 1}};

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;

 private:
  void Answer(int a);
  std::string skin_;
  Main_Program& p_;
  Main_Windows& w_;
};

// Asks the quit question over the main window and waits for the answer; Yes ends the
// program through the main window's unload (the exit clean-up), anything else returns and
// changes nothing.
void Quit_Ask(Main_Windows& w);

}  // namespace mainapp
