/*
 * Moves a bold, coloured highlight to one line of a rich text box, locating lines by their CR LF
 * pairs.
 */
#include "install/user_Msg.h"

#include <string>

namespace install {

namespace {
constexpr forms::Color kLineMarkColor = forms::RGB(0, 5, 112);
}  // namespace

void Title_Line_Mark(forms::RichTextBox& box, int n) {
  // The last call left its line selected, so this resets that line.
  box.set_SelColor(forms::RGB(0, 0, 0));
  box.set_SelBold(false);
  if (n < 1) return;
  const std::string text = box.Text();
  int start = 0;
  if (n > 1) {
    int from = 0;
    for (int i = 0; i < n - 1; ++i) {
      const int found = box.Find("\r\n", from);
      if (found < 0) return;
      from = found + 2;
    }
    start = from - 2;  // the line break in front of the line
  }
  int end = box.Find("\r\n", n == 1 ? 0 : start + 2);
  if (end < 0) end = box.length();
  box.set_SelStart(start);
  // For "ab\r\ncd\r\nef" and n = 2, start is 2, end 6, length 5.
  box.set_SelLength(end - start + 1);
  box.set_SelColor(kLineMarkColor);
  box.set_SelBold(true);
}

}  // namespace install
