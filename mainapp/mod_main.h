#pragma once
// The main program's start procedure: the gates with their numbered messages, the hand-over
// to a running instance, the preparation of the web settings file, the text tables and the
// product CD's pool lists, then the hidden main window; and the exit clean-up.

#include <string>
#include <string_view>

namespace mainapp {

struct Main_Program;

// The start sequence; ends the process at a gate (forms::End) or returns with the main
// window loaded hidden.
void Main(Main_Program& p, std::string_view command_line);

// "kor" for 18, "eng" for 9, "etc" for any other number and for an empty text.
std::string Lang_Folder_Name(std::string_view id);

// The machine's model must be known; the pool lists of the product CD are swapped in while
// the program runs when the pool on disk is of another model or version. False (its message
// shown) ends the start.
bool Model_CD_Check(Main_Program& p);

// The desktop's minimise-all keys (left Windows + M), then messages run.
void Minimize_All_Windows();

// The way out: the swapped pool put back, the program drive made current, and with the quit
// flag set and taskend.exe in the program folder: [UserInfo] batchsetup cleared, taskend
// started for tessaly.exe, the flag cleared and traywatch started; returns then. Otherwise
// the process ends at once.
void Exit_Cleanup(Main_Program& p);

}  // namespace mainapp
