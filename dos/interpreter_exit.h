// What the built-in interpreter's exit code tells beyond the errorlevel of
// what it ran: that a write into a file of one of its redirections failed
// (a full disk, a share gone). The file is then gone (>) or cut back to
// what it held (>>), and the code names the error, so that whoever gave it
// the line (the service, for an answer) never takes a cut file for a
// whole one.
#pragma once

#include <optional>

#include "dos/error.h"

namespace dos {

// 0F0h and up; the errorlevels of DOS programs rarely reach them.
int write_failure_exit_code(Error error);
// The error that an exit code of the interpreter names, if it is one.
std::optional<Error> write_failure_of_exit_code(int exit_code);

}  // namespace dos
