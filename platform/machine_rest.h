#pragma once
// Whether the machine's processes are at rest: each one has ended or waits (for a message, a
// timer, a child, the network); none runs or is ready to run, and none is on its way into a
// wait while it still runs. A test's virtual clock waits
// for rest before it moves on, so that what a real process does takes no virtual time
// however loaded the host is, while a process that waits on a real timer lets it move.

namespace plat {

// Waits, up to limit_ms of real time, until no process of the machine but this one, and no
// watched process, is at work: two looks in a row find all of them waiting, and none has
// run in between. True when they came to rest in time; at once when there is no machine
// and nothing is watched.
bool wait_machine_at_rest(int limit_ms);

// Adds (on) or removes a process outside the machine that wait_machine_at_rest looks at as
// if it were one of the machine's (a test's local update server).
void rest_watch(int pid, bool on);

}  // namespace plat
