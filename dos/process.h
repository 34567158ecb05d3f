// Running programs: the DOS environment table, EXEC of host programs and the
// standard library's system() through the command interpreter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/error.h"
#include "dos/result.h"

namespace dos {

class Machine;

// The child's return code (DOS function 4Dh).
struct ReturnCode {
  enum class Termination : uint8_t { normal = 0, ctrl_c = 1, critical_error = 2 };
  Termination termination = Termination::normal;
  uint8_t exit_code = 0;
};

// Where a child's standard handles go; -1 keeps the parent's. Standard input
// is always end-of-file unless redirected: nobody watches the keyboard.
struct ChildHandles {
  int input = -1;
  int output = -1;
  int error = -1;
};

// The DOS environment table: the host environment with PATH, TMP and TEMP in
// DOS form and COMSPEC defaulting to Z:\COMMAND.COM.
std::vector<std::string> dos_environment(const Machine& machine);
// The value of NAME in the DOS environment table, or nothing.
std::optional<std::string> getenv(const Machine& machine, std::string_view name);

// EXEC (4Bh): runs the program a DOS path names with a command tail, in the
// host directory of the DOS current directory, and waits for it. A DOS name
// PROG.EXE or PROG.COM without a host file of that name runs the executable
// host file `prog`.
Result<ReturnCode> exec(Machine& machine, std::string_view program, std::string_view tail,
                        ChildHandles handles = {});

// system(): COMSPEC /c line. The result is the interpreter's exit code, or
// -1 when it could not be started.
int system(Machine& machine, std::string_view line);

}  // namespace dos
