#pragma once
// The way from the start and list windows to the install window, which installs the selected
// downloaded items.

namespace traycenter {

class Tray_Program;

// Sets the install window's texts and loads it; its run starts 100 ms later.
void Updating_Window_Open(Tray_Program& p);

}  // namespace traycenter
