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

// <machine>/run/, created on first use: what exists only while programs run.
fs::path run_dir();

}  // namespace plat
