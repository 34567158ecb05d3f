// Running programs: the DOS environment table, EXEC of host programs and the
// standard library's system() through the command interpreter.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/child_console.h"
#include "dos/error.h"
#include "dos/host/host.h"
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
// DOS form and COMSPEC defaulting to Z:\COMMAND.COM. `path_dirs`, where
// given, gets the host directory behind each entry of PATH.
std::vector<std::string> dos_environment(const Machine& machine, std::vector<std::string>* path_dirs = nullptr);
// The value of NAME in the DOS environment table, or nothing.
std::optional<std::string> getenv(const Machine& machine, std::string_view name);

// The directories of the host PATH that no drive reaches: the DOS PATH
// leaves them out, so programs there are not found.
std::vector<std::string> unreachable_path_directories(const Machine& machine);

// EXEC (4Bh): runs the program a DOS path names with a command tail, in the
// host directory of the DOS current directory, and waits for it. A DOS name
// PROG.EXE or PROG.COM without a host file of that name runs the executable
// host file `prog`, unless PROG is a DOS command word (command_words.h).
Result<ReturnCode> exec(Machine& machine, std::string_view program, std::string_view tail,
                        ChildHandles handles = {});

// system(): COMSPEC /c line (COMSPEC may carry the interpreter's options
// after a blank). The result is the interpreter's exit code, 255 when a
// signal ended it, or -1 when it could not be started.
int system(Machine& machine, std::string_view line);

// --- The pieces the above are made of, for the command interpreter. ---

// The host environment of a host program started with the DOS environment
// table `dos_env`: the same entries, with PATH, TMP and TEMP turned back into
// host form (entries that lead nowhere on the host are left out). The
// DOS_DRIVE_* entries stay, so a child interpreter sees the same drives.
std::vector<std::string> host_environment(const Machine& machine,
                                          const std::vector<std::string>& dos_env);

// The value of NAME in an environment table ("NAME=value" entries).
std::optional<std::string> find_variable(const std::vector<std::string>& env,
                                         std::string_view name);

// The host file that EXEC runs for a DOS program path. Fails with
// file_not_found or path_not_found when there is none, and with
// access_denied for a directory or a file that the host cannot execute.
Result<std::string> resolve_program(const Machine& machine, std::string_view program);

// True for a program of the built-in drive: our own DOS programs, which take
// the command tail as it is instead of a split argument vector.
bool is_builtin_program(const Machine& machine, std::string_view host_path);

// A started child process. Destroying one that was not waited for waits.
class Child {
 public:
  Child() = default;
  // A child of the machine; with `stoppable` it leads a process group of
  // its own, which a stop ends. A child writing to `console`: the wait
  // passes its output on.
  Child(int pid, Machine& machine, bool stoppable, std::unique_ptr<ConsoleChannel> console = nullptr)
      : pid_(pid), machine_(&machine), stoppable_(stoppable), console_(std::move(console)) {}
  ~Child();
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits for the child's end. On a machine that takes stop signals, or
  // with a console, the child leads a session and process group of its
  // own, and the wait is wait_for_child's (dos/child_wait.h): the keys are
  // the child's, and a stop, Ctrl-C or F3 ends that whole group.
  Result<ReturnCode> wait();

 private:
  int pid_ = -1;
  Machine* machine_ = nullptr;
  bool stoppable_ = false;
  std::unique_ptr<ConsoleChannel> console_;
};

// How long a stopped child's process group has between SIGTERM and SIGKILL.
constexpr std::chrono::seconds kStopGrace{3};

// Sends `signal` to the child's whole process group when it leads one, else
// to the child alone. Only for a child not yet waited for, whose id is
// still its own.
void signal_child(host::Host& host, int pid, host::Signal signal);

// Starts the host program `host_path` (see resolve_program) with a command
// tail: split into arguments with DOS paths turned into host paths for a
// host program, given whole to a built-in one. It runs in the host directory
// of the DOS current directory, with host_environment(dos_env), standard
// input from /dev/null unless redirected, and default signal dispositions.
// While the machine has a child console, standard output and error that are
// not redirected go to it (see ConsoleChannel), and its environment says
// what the console is (set_console_environment).
Result<Child> spawn(Machine& machine, const std::string& host_path, std::string_view tail,
                    ChildHandles handles, const std::vector<std::string>& dos_env);

// EXEC with an environment table of the caller's (the interpreter's own).
Result<ReturnCode> exec(Machine& machine, std::string_view program, std::string_view tail,
                        ChildHandles handles, const std::vector<std::string>& dos_env);

// COMSPEC split into the interpreter's path and the options after a blank.
struct Comspec {
  std::string path;
  std::string options;
};
Comspec comspec(const Machine& machine);

}  // namespace dos
