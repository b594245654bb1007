#include "forms/form_check.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>

#include "forms/backend.h"
#include "forms/controls.h"
#include "platform/events.h"
#include "platform/sysinfo.h"

namespace forms {

namespace {

// What a control's own drawing takes beside its text, in pixels: the round or square mark
// before an option's or a check box's caption, a button's edges, the gap before a frame's
// caption.
constexpr int kMarkPx = 20;
constexpr int kButtonEdgePx = 12;
constexpr int kFrameCaptionPx = 12;
// A window this small is a holder no person sees.
constexpr int kHolderPx = 2;

int px(int twips) { return twips / TwipsPerPixel; }

std::string size_text(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Shown on the form: the control and every container it sits in are visible.
bool shown(const Control& c) {
  for (const Control* k = &c; k; k = k->Container)
    if (!k->Visible) return false;
  return true;
}

// The inner size of what holds the control, in pixels.
std::pair<int, int> room_of(const Control& c) {
  if (c.Container) return {px(c.Container->Width), px(c.Container->Height)};
  const Form& f = c.Parent();
  return {px(f.ScaleWidth()), px(f.ScaleHeight())};
}

std::string where(const Control& c) {
  std::string name = c.Name();
  if (c.Index >= 0) name += "(" + std::to_string(c.Index) + ")";
  return name;
}

// The text of a control that writes one, and what its drawing takes beside the text.
struct Text_Of {
  std::string text;
  int extra_px = 0;
  bool wraps = false;  // broken at words within the control's width
};

std::optional<Text_Of> text_of(const Control& c) {
  if (auto* l = dynamic_cast<const Label*>(&c)) return Text_Of{l->Caption.get(), 0, true};
  if (auto* o = dynamic_cast<const OptionButton*>(&c)) return Text_Of{o->Caption, kMarkPx, false};
  if (auto* k = dynamic_cast<const CheckBox*>(&c)) return Text_Of{k->Caption, kMarkPx, false};
  if (auto* b = dynamic_cast<const CommandButton*>(&c)) {
    if (b->Style == 1 && b->Picture) return std::nullopt;
    return Text_Of{b->Caption, kButtonEdgePx, false};
  }
  if (auto* f = dynamic_cast<const Frame*>(&c)) return Text_Of{f->Caption, kFrameCaptionPx, false};
  return std::nullopt;
}

void text_faults(const Control& c, std::vector<std::string>& out) {
  if (!shown(c)) return;
  const auto t = text_of(c);
  if (!t || blank(t->text)) return;
  const int w = px(c.Width), h = px(c.Height);
  const bool label = dynamic_cast<const Label*>(&c) != nullptr;
  // A control wholly outside what holds it is out of sight, as a design hides it.
  const auto [room_w, room_h] = room_of(c);
  const int x = px(c.Left), y = px(c.Top);
  if (x >= room_w || y >= room_h || x + std::max(w, 1) <= 0 || y + std::max(h, 1) <= 0) return;
  // A label never given a size holds a text for the program (a word read back), and shows
  // none; one with a width and no height, or the other way round, was meant to be read.
  if (label && w <= 0 && h <= 0) return;
  if (w <= 0 || h <= 0) {
    out.push_back(where(c) + ": the text \"" + t->text + "\" has no room (" + size_text(w, h) + " px)");
    return;
  }
  Backend* b = backend();
  if (!b) return;
  const bool frame = dynamic_cast<const Frame*>(&c) != nullptr;
  const auto extent = b->text_extent(c.Font, t->text, t->wraps ? c.Width : 0);
  if (!extent) return;
  const int need_w = px(extent->first) + t->extra_px, need_h = px(extent->second);
  if (need_w > w)
    out.push_back(where(c) + ": \"" + t->text + "\" needs " + std::to_string(need_w) + " px of width, has " +
                  std::to_string(w));
  // A frame's caption stands on its top edge; its height holds what is inside.
  if (!frame && need_h > h)
    out.push_back(where(c) + ": \"" + t->text + "\" needs " + std::to_string(need_h) + " px of height, has " +
                  std::to_string(h));
  // The part of the control that holds its text lies inside what holds the control. A
  // picture box is the window of what scrolls in it (a list's rows): what lies past its edges
  // is scrolled away, not cut.
  if (dynamic_cast<const PictureBox*>(c.Container)) return;
  int left = x;
  const int used_w = std::min(w, need_w);
  if (label) {
    const int alignment = static_cast<const Label&>(c).Alignment;
    if (alignment == 1) left += w - used_w;
    if (alignment == 2) left += (w - used_w) / 2;
  }
  const int top = y, used_h = frame ? need_h : std::min(h, need_h);
  if (left < 0 || top < 0 || left + used_w > room_w || top + used_h > room_h)
    out.push_back(where(c) + ": \"" + t->text + "\" runs past the edge of " +
                  (c.Container ? c.Container->Name() : std::string("the window")) + " (" + size_text(used_w, used_h) +
                  " px at " + std::to_string(left) + "," + std::to_string(top) + " in " + size_text(room_w, room_h) +
                  ")");
}

// Faults already logged for a form while it is shown.
std::map<const Form*, std::set<std::string>>& reported() {
  static std::map<const Form*, std::set<std::string>> m;
  return m;
}

bool checked(const Form& f) { return typeid(f) != typeid(Form) && f.Loaded() && f.Visible; }

void log_new(const Form& f, const std::vector<std::string>& faults) {
  auto& seen = reported()[&f];
  for (const std::string& fault : faults) {
    if (!seen.insert(fault).second) continue;
    plat::log_event("form_fault", {{"form", f.Name()}, {"type", Form_Type(f)}, {"fault", fault}});
  }
}

}  // namespace

std::string Form_Type(const Form& f) {
  const char* mangled = typeid(f).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string out = status == 0 && name ? name.get() : mangled;
  const std::string anonymous = "(anonymous namespace)::";
  for (size_t at; (at = out.find(anonymous)) != std::string::npos;) out.erase(at, anonymous.size());
  return out;
}

std::vector<std::string> Place_Faults(const Form& f) {
  std::vector<std::string> out;
  if (f.WindowState == vbMinimized) return out;
  const int x = px(f.Left), y = px(f.Top), w = px(f.Width), h = px(f.Height);
  if (w <= kHolderPx || h <= kHolderPx) return out;
  const int sw = plat::get_system_metrics(plat::SM_CXSCREEN), sh = plat::get_system_metrics(plat::SM_CYSCREEN);
  const std::string place = size_text(w, h) + " at " + std::to_string(x) + "," + std::to_string(y);
  if (x == 0 && y == 0 && (w < sw || h < sh)) out.push_back("opens at the screen's corner: " + place);
  if (x < 0 || y < 0 || x + w > sw || y + h > sh)
    out.push_back("reaches past the screen (" + size_text(sw, sh) + "): " + place);
  return out;
}

std::vector<std::string> Text_Faults(const Form& f) {
  std::vector<std::string> out;
  for (const Control* c : f.AllControls()) text_faults(*c, out);
  return out;
}

namespace detail {

void form_check_shown(const Form& f) {
  reported().erase(&f);
  if (!checked(f)) return;
  std::vector<std::string> faults = Place_Faults(f);
  const std::vector<std::string> texts = Text_Faults(f);
  faults.insert(faults.end(), texts.begin(), texts.end());
  log_new(f, faults);
}

void form_check_changed(const Form& f) {
  if (checked(f)) log_new(f, Text_Faults(f));
}

void form_check_forget(const Form& f) { reported().erase(&f); }

}  // namespace detail

}  // namespace forms
