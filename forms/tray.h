#pragma once
// The notification-area (tray) icons of this program. An icon is keyed by its window and id;
// its tip is a 64-byte field of the machine's ANSI code page, so a tip keeps at most 63
// bytes, cut before the first NUL and never inside a double-byte character. Every change is
// written to the machine's event log ("tray"). Tests inject the shell's callback messages
// (a mouse message of the icon) with send().

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace forms {

constexpr int NIM_ADD = 0;
constexpr int NIM_MODIFY = 1;
constexpr int NIM_DELETE = 2;
constexpr int NIF_MESSAGE = 1;
constexpr int NIF_ICON = 2;
constexpr int NIF_TIP = 4;

// Mouse messages of the icon (the callback's lParam).
constexpr int WM_MOUSEMOVE = 512;
constexpr int WM_LBUTTONDOWN = 513;
constexpr int WM_LBUTTONUP = 514;
constexpr int WM_LBUTTONDBLCLK = 515;
constexpr int WM_RBUTTONDOWN = 516;
constexpr int WM_RBUTTONUP = 517;

// Size of the tip field in bytes, its NUL included.
constexpr size_t TrayTipBytes = 64;

// The record that a program hands to the shell.
struct NOTIFYICONDATA {
  int cbSize = 88;
  plat::Hwnd hWnd = 0;
  int uID = 0;
  int uFlags = 0;
  int uCallbackMessage = 0;
  int64_t hIcon = 0;
  std::string szTip;  // UTF-8; what passes the 64-byte field is kept
};

// Shell_NotifyIcon: false when an add finds the icon there already, or a modify or delete
// finds none.
bool Shell_NotifyIcon(int message, const NOTIFYICONDATA& data);

class Tray {
 public:
  struct Icon {
    plat::Hwnd hwnd = 0;
    int id = 0;
    int cb_size = 0;
    int callback_message = 0;
    int64_t icon = 0;
    std::string tip;       // UTF-8 of the stored bytes
    std::string tip_ansi;  // the stored bytes (at most 63)
  };

  const std::vector<Icon>& icons() const { return icons_; }
  std::optional<Icon> find(plat::Hwnd hwnd, int id) const;

  // The shell reports a mouse message of an icon to its window: the callback message with
  // the mouse message as lParam. A callback message of WM_MOUSEMOVE reaches a form or
  // control as a MouseMove event whose X is the mouse message in pixels (times 15 twips);
  // WM_LBUTTONDOWN / UP as MouseDown / Up likewise; any other goes to the form's
  // Message_Hook. False when there is no such icon.
  bool send(plat::Hwnd hwnd, int id, int mouse_message);
  // The same for the only (first) icon of the program.
  bool send(int mouse_message);

  bool notify(int message, const NOTIFYICONDATA& data);
  void reset() { icons_.clear(); }

 private:
  std::vector<Icon> icons_;
};

Tray& tray();

// What the 64-byte field keeps of a tip: its ANSI bytes before the first NUL, at most 63,
// not ending inside a double-byte character.
std::string tray_tip_bytes(std::string_view utf8_tip);

}  // namespace forms
