#pragma once
// The actions of an installer's trailer (trailer.h), as the installer stand-in and the MSI
// package stand-in run them: registry values, files, lingering with the window messages
// running, a child program, a window, the exit code. Every action is written to the event
// log under the kind the program gives, with its exe name.

#include <cstdint>
#include <string>
#include <string_view>

#include "outside/installer/trailer.h"
#include "platform/events.h"
#include "platform/window.h"

namespace installer {

// The kind of the events and the exe name they carry (set once at the start).
void set_log_identity(std::string_view kind, std::string_view exe);

void log_action(std::string_view action, plat::EventFields fields = {});

// Runs the window messages of this program for ms of real time; a window of ours answers
// WM_CLOSE by ending the program, as a closed installer does.
void run_messages_for(int64_t ms);

// A top-level window of this program with that caption.
plat::Hwnd open_window(std::string_view caption, bool visible);

// Runs one action; an "exit" action sets exit_code.
void run_action(const Action& a, uint32_t& exit_code);

}  // namespace installer
