#pragma once
// The bound on one entry into a page's script. Private to the toolkit.
//
// Every entry into script (a page's load, a timer, an event handler, a late answer) is an
// entry on one stack of the process; a host call made from script pauses the entry below it,
// so the time the host works (a library's long wait, with its own nested entries) does not
// count against the script. A thread of the toolkit looks at the entry on top a few times
// within each bound and interrupts its engine once the entry has run longer than the bound;
// the engine runs again when that entry has ended.

#include <chrono>

class QJSEngine;

namespace forms {

class ScriptEntry {
 public:
  explicit ScriptEntry(QJSEngine& engine);
  ~ScriptEntry();
  ScriptEntry(const ScriptEntry&) = delete;
  ScriptEntry& operator=(const ScriptEntry&) = delete;
  // Leaves the entry (once); true when the watchdog interrupted it.
  bool end();

 private:
  bool ended_ = false;
};

// The bound now in force (set_script_entry_bound).
std::chrono::milliseconds script_entry_bound();

// The time of a host call made from script: it does not count against the entry below.
class HostCall {
 public:
  HostCall();
  ~HostCall();
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;
};

}  // namespace forms
