#pragma once
// What the agent's two setup wait windows share: the skinned borderless window of
// 7080 x 4830 twips with its title list, heading, percentage, progress bar and cancel
// picture, dragged with the mouse.

#include <string>

#include "forms/forms.h"
#include "webagent/agent.h"

namespace webagent {

class Setup_Window_Look : public forms::Form {
 public:
  static constexpr int kWidth = 7080;
  static constexpr int kHeight = 4830;
  // The dark fill of the progress bar.
  static constexpr forms::Color kBarColor = forms::RGB(0, 0, 0);

  forms::RichTextBox Title_List{this, "Title_List"};
  forms::TextBox Txt_DownTmp{this, "Txt_DownTmp"};
  forms::Label lbl_label{this, "lbl_label"};
  forms::Label lbl_downPro{this, "lbl_downPro"};
  forms::Label lbl_Per{this, "lbl_Per"};
  forms::Label lbl_RemainTime{this, "lbl_RemainTime"};
  forms::Label lbl_Downsize{this, "lbl_Downsize"};
  forms::PictureBox picProgress{this, "picProgress"};
  // The part of picProgress that is filled (the box drawn from its left edge).
  forms::PictureBox picProgress_Fill{this, "picProgress_Fill", &picProgress};
  forms::Image img_Cancel{this, "img_Cancel"};
  forms::ControlArray<forms::Image> img_Cancel_o{this, "img_Cancel_o", {0, 1}};

  // The width of the filled part of picProgress, in its scale (twips).
  int Progress_Filled() const { return picProgress_Fill.Width; }

 protected:
  Setup_Window_Look(std::string name, Agent& a);

  // The pictures, caption, size and corner region of the window (each failing step skipped).
  void Look_Load();
  // Colours and texts of the labels and the title list.
  void Look_Activate();
  // Fills picProgress from its left edge up to the position.
  void Progress_Fill(int position);

  void Form_MouseMove(int Button, int Shift, float X, float Y) override;

  std::string Picture_Folder() const;

  Agent& a_;
};

}  // namespace webagent
