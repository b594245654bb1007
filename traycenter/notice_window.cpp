/*
 * Gives a button its normal and hover pictures and the hand cursor; the handler reads the array at
 * each mouse move, so a later skin change needs no new wiring.
 */
#include "traycenter/notice_window.h"

namespace traycenter {

void hover_button_set(forms::Image& button, forms::ControlArray<forms::Image>& pictures, const std::string& skin,
                      const std::string& name) {
  pictures(0).Picture = forms::LoadPicture(skin + name + ".jpg");
  pictures(1).Picture = forms::LoadPicture(skin + name + "_o.jpg");
  button.Picture = pictures(0).Picture;
}

void hover_button_wire(forms::Image& button, forms::ControlArray<forms::Image>& pictures) {
  pictures(0).Visible = false;
  pictures(1).Visible = false;
  // Both captures are references, so the button and the array must outlive this handler.
  button.MouseMove = [&button, &pictures](int, int, float, float) {
    button.Picture = pictures(1).Picture;
    button.MousePointer = kHandPointer;
  };
}

}  // namespace traycenter
