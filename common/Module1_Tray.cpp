/*
 * Keeps the notification-area icon in step with a Tray_Icon_State that the caller owns, and wraps
 * the shell's open request and list box scrolling. Tray_Icon_Add fills the whole record and
 * registers it; Tray_Icon_Remove reuses that record and then hands over to a freshly started
 * traywatch.exe.
 */
#include "common/Module1_Tray.h"

#include "common/App_Path.h"
#include "common/Module1.h"
#include "common/killapp.h"
#include "common/user_Msg.h"
#include "forms/loop.h"
#include "platform/events.h"
#include "platform/shell_execute.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"

namespace common {

namespace {

// Gives 0 when the form has no picTemp control.
plat::Hwnd sink_window(const forms::Form& main_form) {
  const forms::Control* pic = main_form.Controls("picTemp");
  return pic ? pic->hWnd() : 0;
}

}  // namespace

void Tray_Icon_Add(Tray_Icon_State& state, forms::Form& main_form) {
  state.Tray_Icon_Shown = false;
  forms::NOTIFYICONDATA& d = state.Tray_Icon_Data;
  d.cbSize = Tray_Icon_Record_Size;
  d.hWnd = sink_window(main_form);
  d.uID = Tray_Icon_Id;
  d.uFlags = Tray_Icon_Flags;
  d.uCallbackMessage = Tray_Icon_Callback;
  d.hIcon = main_form.Icon.Handle();
  d.szTip = Lang_Msg_Get("title_msg1") + '\0';
  forms::Shell_NotifyIcon(forms::NIM_ADD, d);
  state.Tray_Icon_Shown = true;
}

void Tray_Icon_Remove(Tray_Icon_State& state, forms::Form& main_form) {
  // The shell identifies an icon by its window and id together, so both must equal the values used
  // by Tray_Icon_Add.
  forms::NOTIFYICONDATA& d = state.Tray_Icon_Data;
  d.hWnd = sink_window(main_form);
  d.uID = Tray_Icon_Id;
  forms::Shell_NotifyIcon(forms::NIM_DELETE, d);
  state.Tray_Icon_Shown = false;
  // Running copies are ended before the new start, even when no traywatch.exe lies in the program
  // folder.
  Process_Kill("traywatch.exe");
  const std::string watch = plat::win_join(App_Path(), "traywatch.exe");
  if (FileExists(watch)) {
    forms::Do_Events();
    // By its full path, quoted: never a traywatch.exe found elsewhere.
    plat::start_process("\"" + watch + "\"", plat::kShowHide);
  }
}

void Shell_Open(std::string_view path) { Shell_Open(path, ""); }

void Shell_Open(std::string_view path, std::string_view parameters) {
  // The shell starts a program in the working folder it was given; this program's own
  // current drive and folders stay as they are.
  plat::shell_execute(0, "open", path, parameters, App_Path(), plat::kShowNormalFocus);
}

void List_HScroll_Set(forms::ListBox& list) {
  int longest = 0;
  // Item 0 is the starting candidate, and the strict comparison keeps the earlier of two equal
  // items.
  for (int i = 1; i < list.ListCount(); ++i)
    if (Ansi_Len(list.List(i)) > Ansi_Len(list.List(longest))) longest = i;
  const std::string text = (list.ListCount() > 0 ? list.List(longest) : std::string()) + " ";
  // TextWidth answers in twips; the division turns them into the pixels the extent needs.
  list.HorizontalExtent = list.Parent().TextWidth(text) / forms::TwipsPerPixel;
}

}  // namespace common
