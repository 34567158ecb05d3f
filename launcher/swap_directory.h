// The directory for the swap file: TMP, TEMP, the current directory or the
// root of the current drive, the first that is a writable directory.
#pragma once

#include <string>

#include "dos/machine.h"
#include "launcher/launcher_state.h"

namespace zymlan::launcher {

// 1 with `directory` holding the full path and a closing backslash
// ("C:\TEMP\"), else 0. A candidate too long for the kProgramPathSize
// buffer is skipped, never cut.
int find_swap_directory(dos::Machine& machine, LauncherState& state, std::string& directory);

}  // namespace zymlan::launcher
