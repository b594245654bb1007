#pragma once
// The main window's side of the start: what the start procedure calls of the main window and
// of the second-start hook. The start procedure (mod_main) owns the gates and preparation;
// the window, its hook and its pages are the window's own.

#include <string_view>

namespace mainapp {

struct Main_Program;

// Loads frmMain hidden: its load step runs at once (caption, hook, page lists, data files)
// and its first show follows one second later from its own timer. Returns without waiting;
// the program then lives in the window's message loop until the window ends it.
void Main_Window_Load(Main_Program& p);

// A second start with "start", "-opt", "-proinfo" or "-tray" (the command line untrimmed, as
// given): creates this run's own main window hidden (its load step runs), finds the first
// instance's window, restores it and brings it to the front, and for the three switches
// other than "start" hands the command line over as WM_COPYDATA. The caller ends the run.
void Prev_Instance_Forward(Main_Program& p, std::string_view command_line);

// Whether the product CD is in the setup drive: the marker file and the disc's model and
// version against [userinfo] cdmodel and cdver. Sets p.CD_Present.
bool Product_CD_Check(Main_Program& p);

}  // namespace mainapp
