#pragma once
// The way from the start and list windows to the install window, which installs the selected
// downloaded items.

namespace traycenter {

class Tray_Program;

// An install start's first step, before anything lets messages run: true for the start
// that begins the program's install run, false for any start after it (a second click while
// the main program is ended, a start window opened again during the run), which does
// nothing. The program serves one install run and ends after it.
bool Install_Run_Claim(Tray_Program& p);

// Sets the install window's texts and loads it; its run starts 100 ms later.
void Updating_Window_Open(Tray_Program& p);

}  // namespace traycenter
