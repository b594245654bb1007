/*
 * Keeps a tooltip's owner, caption and position in plain fields and hands them to a toolkit tip
 * that exists only once CreateToolTip has run. Caption and position set before that are stored,
 * while the colour, delay, margin and width setters have no effect until then. The collection
 * creates each tip as it is added, keeps the order of addition, and shares ownership with its
 * callers, so a tip someone still holds outlives its removal.
 */
#include "pagecontrols/setupctl/cTTip.h"

#include "platform/text.h"

namespace pagecontrols {

void cTTip::CreateToolTip(std::string_view text, plat::Hwnd owner, int position) {
  if (owner != kKeepOwner) hwnd_ctrl_ = owner;
  position_ = position;
  caption_ = std::string(text);
  tool_flags_ = position_ | TTF_SUBCLASS;
  // A second call replaces the tip, and the settings made on the old one, such as its width or
  // colours, go with it.
  tip_ = std::make_unique<forms::ToolTip>(hwnd_ctrl_, caption_, tool_flags_);
}

void cTTip::ResizeToolTip() {
  if (tip_) tip_->Measure();
}

void cTTip::set_Caption(std::string_view text) {
  caption_ = std::string(text);
  if (tip_) tip_->Text = caption_;
}

void cTTip::set_Position(int position) {
  position_ = position;
  ResizeToolTip();
}

int cTTip::DelayTime(int kind) const { return tip_ ? tip_->DelayTime(kind) : 0; }
void cTTip::set_DelayTime(int kind, int ms) {
  if (tip_) tip_->set_DelayTime(kind, ms);
}
forms::Color cTTip::BackColor() const { return tip_ ? tip_->BackColor : 0; }
void cTTip::set_BackColor(forms::Color c) {
  if (tip_) tip_->BackColor = c;
}
forms::Color cTTip::TextColor() const { return tip_ ? tip_->TextColor : 0; }
void cTTip::set_TextColor(forms::Color c) {
  if (tip_) tip_->TextColor = c;
}
void cTTip::SetMargins(int left, int top, int right, int bottom) {
  if (tip_) tip_->Margin = {left, top, right, bottom};
}
void cTTip::Refresh() { ResizeToolTip(); }
int cTTip::MaxTipWidth() const { return tip_ ? tip_->MaxTipWidth : 0; }
void cTTip::set_MaxTipWidth(int pixels) {
  if (tip_) tip_->MaxTipWidth = pixels;
}

std::shared_ptr<cTTip> cTTips::Add(std::string_view text, plat::Hwnd owner, int position, std::string_view key) {
  auto tip = std::make_shared<cTTip>();
  tip->CreateToolTip(text, owner, position);
  entries_.emplace_back(std::string(key), tip);
  return tip;
}

std::shared_ptr<cTTip> cTTips::Item(int index) const {
  if (index < 1 || index > Count()) return nullptr;
  return entries_[index - 1].second;
}

std::shared_ptr<cTTip> cTTips::Item(std::string_view key) const {
  if (key.empty()) return nullptr;
  // Add accepts a key twice; the oldest entry is the one found.
  for (const auto& [k, tip] : entries_)
    if (plat::iequals(k, key)) return tip;
  return nullptr;
}

void cTTips::Remove(int index) {
  // Later entries move down: after Remove(1), the former entry 2 is Item(1).
  if (index >= 1 && index <= Count()) entries_.erase(entries_.begin() + (index - 1));
}

void cTTips::Remove(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!key.empty() && plat::iequals(it->first, key)) {
      entries_.erase(it);
      return;
    }
  }
}

}  // namespace pagecontrols
