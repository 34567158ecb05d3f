// The wait for a child of a program that takes stop signals or gives its
// children a console: the child can never keep the program waiting for
// good. Its output reaches the screen as it comes, the keys typed meanwhile
// are its, and it is ended (with its process group) when the sysop or a
// stop says so, or when it stops.
#pragma once

#include "dos/child_console.h"
#include "dos/host/host.h"

namespace dos {

class Machine;

// Waits until the child `pid` has ended; how it ended. Meanwhile:
// - what comes through `console` (when not null) is passed on, and a frame
//   goes out once the display has not shown it for the frame interval;
// - a key typed is the child's: Ctrl-C ends it (SIGINT), F3 ends it
//   (SIGTERM) and is left as Ctrl-Break for the program, so that it stops
//   after the request; with a controlling console the other keys are its
//   terminal's input, otherwise they are dropped. Keys still waiting when
//   it has ended are dropped too: they were typed for the child;
// - a stop (Ctrl-Break from a signal) ends it with SIGTERM, and so does a
//   stop of its own (it wanted a terminal it has not got, say): the
//   machine never waits for a child that cannot go on.
// Whatever is left of the child's process group gets kStopGrace from the
// first signal, then SIGKILL.
host::Outcome<host::ChildState> wait_for_child(Machine& machine, int pid, ConsoleChannel* console);

}  // namespace dos
