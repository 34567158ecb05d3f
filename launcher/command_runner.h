// Running one command line: through the command interpreter, bracketed by
// the screen's child hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/machine.h"
#include "launcher/launcher_state.h"

namespace zymlan::launcher {

// What the screen does around a child: `begin` before it starts, `end`
// after it has ended; always called as a pair. Either may be empty.
struct ChildHooks {
  std::function<void()> begin;
  std::function<void()> end;
};

// The swapping launcher: program word, the rest of the line, the method
// word (never 0) and the DOS environment table; returns its result word.
using SwappedLauncher = std::function<uint16_t(std::string_view program, std::string_view arguments,
                                               uint16_t method, const std::vector<std::string>& environment)>;

// Result of run_command when the program word does not fit its buffer:
// nothing was run.
constexpr uint16_t kProgramWordTooLong = 0x0209;

// The program word (up to the first blank; tabs do not separate) and the
// rest after exactly one blank.
struct CommandWords {
  std::string_view program;
  std::string_view arguments;
};
CommandWords split_command(std::string_view command_line);

// Runs the command line and waits for it. With swap_setting 0, or while no
// swapping launcher is given, the whole line goes to the command
// interpreter and the result is 0 (what system() gave is kept in
// state.system_status); else the swapping launcher's result. A program
// word over 127 characters runs nothing: kProgramWordTooLong.
uint16_t run_command(dos::Machine& machine, LauncherState& state, const ChildHooks& hooks,
                     const SwappedLauncher& launch_swapped, std::string_view command_line);

}  // namespace zymlan::launcher
