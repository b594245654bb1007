#pragma once
// The message-loop and clock services the item list routines use between their steps.

#include "platform/file.h"

namespace engine {

// Lets pending window messages run once.
void Messages_Run();

// Lets pending window messages run, then waits ms milliseconds.
void Messages_Run_Wait(int ms);

// The local date and time now.
plat::LocalTime Local_Now();

}  // namespace engine
