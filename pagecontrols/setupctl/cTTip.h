#pragma once
// The checklist's tooltips: cTTip, one tooltip window bound to one control window, and
// cTTips, a keyed collection of them. A cTTip owns its window: releasing the object (or the
// collection that holds it) removes the tip.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/tooltip.h"

namespace pagecontrols {

class cTTip {
 public:
  // The tool flag with which the tip watches its owner's mouse messages itself.
  static constexpr int TTF_SUBCLASS = 0x10;
  // The owner argument that keeps the stored hWndCtrl.
  static constexpr plat::Hwnd kKeepOwner = static_cast<plat::Hwnd>(-1);

  // Creates the tip window for the owner and registers the tool: flags Position or
  // TTF_SUBCLASS, the owner's client rectangle, the text.
  void CreateToolTip(std::string_view text, plat::Hwnd owner, int position);
  // Measures the owner's rectangle again.
  void ResizeToolTip();

  plat::Hwnd hWndCtrl() const { return hwnd_ctrl_; }
  void set_hWndCtrl(plat::Hwnd h) { hwnd_ctrl_ = h; }
  const std::string& Caption() const { return caption_; }
  // Stores the text, and gives it to the tip when the window exists.
  void set_Caption(std::string_view text);
  int Position() const { return position_; }
  // Stores the flags and measures again; the registered flags stay as they were.
  void set_Position(int position);
  // Each of these does nothing (getters give 0) while the window does not exist.
  int DelayTime(int kind) const;
  void set_DelayTime(int kind, int ms);
  forms::Color BackColor() const;
  void set_BackColor(forms::Color c);
  forms::Color TextColor() const;
  void set_TextColor(forms::Color c);
  void SetMargins(int left, int top, int right, int bottom);
  void Refresh();
  int MaxTipWidth() const;
  void set_MaxTipWidth(int pixels);

  // The tip window; nullptr until CreateToolTip.
  forms::ToolTip* window() const { return tip_.get(); }
  // The flags registered with the tool.
  int Tool_Flags() const { return tool_flags_; }

 private:
  plat::Hwnd hwnd_ctrl_ = 0;
  int position_ = 0;
  int tool_flags_ = 0;
  std::string caption_;
  std::unique_ptr<forms::ToolTip> tip_;
};

class cTTips {
 public:
  // A new cTTip, created for the owner and added (under the key when it is not empty).
  std::shared_ptr<cTTip> Add(std::string_view text, plat::Hwnd owner, int position, std::string_view key = "");
  // The entry at a 1-based position, or by key; nullptr when there is none.
  std::shared_ptr<cTTip> Item(int index) const;
  std::shared_ptr<cTTip> Item(std::string_view key) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  void Remove(int index);
  void Remove(std::string_view key);
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<std::pair<std::string, std::shared_ptr<cTTip>>> entries_;
};

}  // namespace pagecontrols
