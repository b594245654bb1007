/*
 * Keeps the tips of owner windows, with their delays, text and owner size in pixels. Each tip
 * lists itself in a process-wide registry while it lives, and lookup by owner goes through that
 * registry. Showing a tip here means writing its text to the event log.
 */
#include "forms/tooltip.h"

#include <algorithm>

#include "forms/detail.h"
#include "forms/form.h"
#include "platform/events.h"
#include "platform/text.h"

namespace forms {

namespace {

// Every tip of this process, oldest first.
std::vector<ToolTip*>& tips() {
  static std::vector<ToolTip*> all;
  return all;
}

}  // namespace

ToolTip::ToolTip(plat::Hwnd owner, std::string text, int flags)
    : Text(std::move(text)), Flags(flags), hwnd_(detail::state().next_control_hwnd++), owner_(owner) {
  Measure();
  tips().push_back(this);
}

// The registry holds plain pointers, so a tip must leave it before its memory goes.
ToolTip::~ToolTip() {
  auto& all = tips();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

int ToolTip::DelayTime(int kind) const { return kind >= 0 && kind < 4 ? delays_[kind] : 0; }

void ToolTip::set_DelayTime(int kind, int ms) {
  if (kind == kDelayAutomatic) {
    // The automatic kind sets the others from one value, as the common controls do.
    delays_[kDelayInitial] = ms;
    // An automatic delay of 500 ms gives 500 initial, 100 reshow and 5000 autopop.
    delays_[kDelayReshow] = ms / 5;
    delays_[kDelayAutopop] = ms * 10;
    delays_[kDelayAutomatic] = ms;
  } else if (kind > 0 && kind < 4) {
    delays_[kind] = ms;
  }
}

// An owner that is neither a control nor a form leaves the size as it was.
void ToolTip::Measure() {
  if (const Control* c = Control_From_Hwnd(owner_)) {
    rect_width_ = c->Width / TwipsPerPixel;
    rect_height_ = c->Height / TwipsPerPixel;
  } else if (const Form* f = Form_From_Hwnd(owner_)) {
    rect_width_ = f->Width / TwipsPerPixel;
    rect_height_ = f->Height / TwipsPerPixel;
  }
}

std::vector<std::string> ToolTip::Lines() const {
  std::string text;
  for (size_t i = 0; i < Text.size(); ++i) {
    // Drops a carriage return only before a line feed: "a\r\nb" becomes two lines, or "a b" when
    // MaxTipWidth is negative.
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') continue;
    text += Text[i];
  }
  if (MaxTipWidth < 0) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return {text};
  }
  return plat::split(text, '\n');
}

void ToolTip::Show_Over() {
  // Repeated calls log nothing more while showing_ stays set.
  if (showing_ || Text.empty()) return;
  showing_ = true;
  std::string shown;
  for (const auto& l : Lines()) shown += (shown.empty() ? "" : "\n") + l;
  plat::log_event("tooltip", {{"owner", std::to_string(owner_)}, {"text", shown}});
}

// Searches from the newest, so a later tip hides an earlier one of the same owner.
ToolTip* ToolTip_Of(plat::Hwnd owner) {
  const auto& all = tips();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->Owner() == owner) return *it;
  return nullptr;
}

}  // namespace forms
