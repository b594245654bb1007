#pragma once
// The emulated machine: one folder named by NCU_MACHINE, holding machine.ini (the facts no
// file of the system holds), the drives, the registry hives, the device list and run/.

#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

namespace fs = std::filesystem;

// The machine folder from NCU_MACHINE, absolute and canonical (a relative spelling, "./",
// a trailing slash or a link all give the same path); empty when the variable is not set.
fs::path machine_root();

// Points this process (and the processes it starts) at another machine folder.
void set_machine_root(const fs::path& root);

// A fact from machine.ini ("[section] key"), matched without regard to case; the default
// when the machine, the section or the key is missing. machine.ini is UTF-8. Numbers are
// decimal ("08" is 8) or hexadecimal after "0x"; a value that is no number gives the default.
std::string machine_fact(std::string_view section, std::string_view key, std::string_view def = "");
long long machine_fact_int(std::string_view section, std::string_view key, long long def = 0);
bool machine_fact_flag(std::string_view section, std::string_view key, bool def = false);

// While a Machine_Hold lives on this thread, machine facts and registry hives that were
// read (or written by this process) since it began are taken from memory without looking at
// their files again: for a run that asks the same facts and keys thousands of times and
// writes none of them. Changes other processes make meanwhile show after the hold ends.
// Holds nest; the outermost one decides.
class Machine_Hold {
 public:
  Machine_Hold();
  ~Machine_Hold();
  Machine_Hold(const Machine_Hold&) = delete;
  Machine_Hold& operator=(const Machine_Hold&) = delete;
};

// The hold this thread is in, as a number no other hold of the process had; 0 outside one.
unsigned long long machine_hold_id();

// <machine>/run/, created on first use: what exists only while programs run.
fs::path run_dir();

}  // namespace plat
