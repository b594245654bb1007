/*
 * Keeps the program's notification-area icons in one process-wide list and turns injected shell
 * callbacks into form and control events. Requests enter through Shell_NotifyIcon and reach
 * notify, which edits the list, logs the change and then tells the display backend when there is
 * one. In the other direction, send looks an icon up by window and id and dispatches on the
 * callback message that notify stored, so an icon must be added before a mouse message can reach
 * its window.
 */
#include "forms/tray.h"

#include <algorithm>

#include "forms/backend.h"
#include "forms/dialogs.h"
#include "forms/form.h"
#include "platform/ansi.h"
#include "platform/events.h"

namespace forms {

std::string tray_tip_bytes(std::string_view utf8_tip) {
  std::string ansi = plat::to_ansi(utf8_tip);
  const size_t nul = ansi.find('\0');
  if (nul != std::string::npos) ansi.resize(nul);
  // The limit is 64 - 1 = 63 bytes: after 62 single-byte characters a double-byte one no longer
  // fits, and the tip ends at 62.
  return std::string(plat::ansi_prefix(ansi, TrayTipBytes - 1));
}

Tray& tray() {
  static Tray t;
  return t;
}

bool Shell_NotifyIcon(int message, const NOTIFYICONDATA& data) { return tray().notify(message, data); }

std::optional<Tray::Icon> Tray::find(plat::Hwnd hwnd, int id) const {
  for (const Icon& i : icons_) {
    if (i.hwnd == hwnd && i.id == id) return i;
  }
  return std::nullopt;
}

bool Tray::notify(int message, const NOTIFYICONDATA& d) {
  auto it = std::find_if(icons_.begin(), icons_.end(),
                         [&](const Icon& i) { return i.hwnd == d.hWnd && i.id == d.uID; });
  const char* action = nullptr;
  if (message == NIM_ADD) {
    if (it != icons_.end()) return false;
    icons_.push_back(Icon{d.hWnd, d.uID, d.cbSize, 0, 0, "", ""});
    // push_back may move the whole vector, so the iterator is taken again before the shared code
    // below uses it.
    it = icons_.end() - 1;
    action = "add";
  } else if (message == NIM_MODIFY) {
    if (it == icons_.end()) return false;
    action = "modify";
  } else if (message == NIM_DELETE) {
    if (it == icons_.end()) return false;
    // A delete returns from its own branch, because the code below works on a reference to an
    // entry that erase has removed.
    plat::log_event("tray", {{"action", "delete"}, {"id", std::to_string(d.uID)}});
    icons_.erase(it);
    if (Backend* b = backend()) b->tray_changed();
    return true;
  } else {
    return false;
  }
  Icon& icon = *it;
  // Only flagged fields change: a modify with NIF_TIP alone keeps the icon handle and callback
  // message of earlier calls.
  if (d.uFlags & NIF_MESSAGE) icon.callback_message = d.uCallbackMessage;
  if (d.uFlags & NIF_ICON) icon.icon = d.hIcon;
  if (d.uFlags & NIF_TIP) {
    icon.tip_ansi = tray_tip_bytes(d.szTip);
    icon.tip = plat::from_ansi(icon.tip_ansi);
  }
  plat::log_event("tray", {{"action", action},
                           {"id", std::to_string(icon.id)},
                           {"tip", icon.tip},
                           {"icon", std::to_string(icon.icon)},
                           {"message", std::to_string(icon.callback_message)}});
  if (Backend* b = backend()) b->tray_changed();
  if (message == NIM_ADD) dialogs().tray_added(icon.hwnd, icon.id);
  return true;
}

bool Tray::send(plat::Hwnd hwnd, int id, int mouse_message) {
  // find returns a copy, so an event handler that deletes the icon does not disturb this call.
  const auto icon = find(hwnd, id);
  if (!icon) return false;
  // With 15 twips to the pixel, WM_LBUTTONDOWN (513) arrives as X = 7695.
  const float x = static_cast<float>(mouse_message * TwipsPerPixel);
  const int msg = icon->callback_message;
  if (Control* c = Control_From_Hwnd(hwnd)) {
    if (msg == WM_MOUSEMOVE) {
      c->mouse_move(0, 0, x, 0);
    } else if (msg == WM_LBUTTONDOWN) {
      c->mouse_down(vbLeftButton, 0, x, 0);
    } else if (msg == WM_LBUTTONUP) {
      c->mouse_up(vbLeftButton, 0, x, 0);
    } else if (c->Parent().Message_Hook) {
      c->Parent().Message_Hook(
          plat::WindowMessage{hwnd, static_cast<uint32_t>(msg), static_cast<uint64_t>(id), mouse_message, {}, 0});
    }
    return true;
  }
  if (Form* f = Form_From_Hwnd(hwnd)) {
    if (msg == WM_MOUSEMOVE) {
      f->mouse_move(0, 0, x, 0);
    } else if (msg == WM_LBUTTONDOWN) {
      f->mouse_down(vbLeftButton, 0, x, 0);
    } else if (msg == WM_LBUTTONUP) {
      f->mouse_up(vbLeftButton, 0, x, 0);
    } else if (f->Message_Hook) {
      f->Message_Hook(
          plat::WindowMessage{hwnd, static_cast<uint32_t>(msg), static_cast<uint64_t>(id), mouse_message, {}, 0});
    }
  }
  return true;
}

bool Tray::send(int mouse_message) {
  if (icons_.empty()) return false;
  return send(icons_.front().hwnd, icons_.front().id, mouse_message);
}

}  // namespace forms
