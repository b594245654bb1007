#pragma once
// The tray program's notification-area icon (its record, add and remove), the shell's "open"
// of a file and the horizontal scroll width of a list box.

#include <string_view>

#include "forms/controls.h"
#include "forms/form.h"
#include "forms/tray.h"

namespace common {

// The one tray icon of the program: its record and whether it is registered. Declared once
// for the program (the tray program's state holds it).
struct Tray_Icon_State {
  forms::NOTIFYICONDATA Tray_Icon_Data;
  bool Tray_Icon_Shown = false;
};

// Size of the record, its flags (message, icon and tip valid), its id and callback message.
constexpr int Tray_Icon_Record_Size = 88;
constexpr int Tray_Icon_Flags = forms::NIF_MESSAGE | forms::NIF_ICON | forms::NIF_TIP;
constexpr int Tray_Icon_Id = 1;
constexpr int Tray_Icon_Callback = forms::WM_MOUSEMOVE;

// Registers the icon of the main form: its picture box picTemp receives the icon's mouse
// messages as mouse moves, the icon is the form's own, the tip is "title_msg1".
void Tray_Icon_Add(Tray_Icon_State& state, forms::Form& main_form);

// Removes the icon, ends every traywatch.exe and, when traywatch.exe lies in the program
// folder, lets messages run and starts it again hidden.
void Tray_Icon_Remove(Tray_Icon_State& state, forms::Form& main_form);

// Asks the shell to open a file (no parameters, the program folder as working folder, the
// normal show state, the desktop as owner). The request is written to the event log
// ("shell_open"); a program file is started.
void Shell_Open(std::string_view path);

// The same with the parameters handed to the program that is started (the tray menu starts
// the main program with "-proinfo", "-tray" or "-opt"); they are logged with the request.
void Shell_Open(std::string_view path, std::string_view parameters);

// Sets the list's horizontal scroll extent to the width in pixels of its longest item: the
// item with the most ANSI bytes (the first of equals) with one blank added, measured with the
// text width of the list's form. An empty list gets the width of the blank alone.
void List_HScroll_Set(forms::ListBox& list);

}  // namespace common
