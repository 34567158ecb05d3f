// The command interpreter, resolved from COMSPEC (else COMMAND.COM) once
// and kept for the run.
#pragma once

#include "dos/machine.h"
#include "launcher/launcher_state.h"

namespace zymlan::launcher {

// Fills interpreter_path and interpreter_options unless interpreter_path is
// already set. A COMSPEC too long for interpreter_path is refused, not cut:
// the interpreter then stays unresolved and nothing is run with it.
void find_interpreter(dos::Machine& machine, LauncherState& state);

}  // namespace zymlan::launcher
