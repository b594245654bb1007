#pragma once
// The main program's windows and what they share beyond Main_Program: the main window, its
// shadow, the quit question with its answer, and the state of the window hook (the first
// instance's window found by a second start, the device-change count).

#include <cstdint>

#include "mainapp/frmMain.h"
#include "mainapp/frmTrans.h"
#include "platform/window.h"

namespace mainapp {

struct Main_Program;

struct Main_Windows {
  explicit Main_Windows(Main_Program& program) : p(program) {}
  Main_Windows(const Main_Windows&) = delete;
  Main_Windows& operator=(const Main_Windows&) = delete;

  Main_Program& p;
  frmTrans Trans{p, *this};
  frmMain Main{p, *this};
  frmMsgCDShow Question{p, *this};

  // The quit question: answer 1 Yes, 0 No; the answered flag is set whenever it unloads.
  int Dialog_Answer = 0;
  bool Dialog_Answered = false;

  // Hook state: installed while the main window is hooked; the window a second start
  // found (0 when the search failed); arrival and removal messages since the start.
  bool Hooked = false;
  plat::Hwnd First_Instance = 0;
  int16_t Device_Change_Count = 0;
};

// The windows of this process: made by Main_Window_Load or Prev_Instance_Forward, kept
// while the process lives; nullptr before.
Main_Windows* Program_Windows();

}  // namespace mainapp
