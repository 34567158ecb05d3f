#include "launcher/command_runner.h"

#include "dos/process.h"

namespace zymlan::launcher {

CommandWords split_command(std::string_view command_line) {
  size_t blank = command_line.find(' ');
  if (blank == std::string_view::npos) return {command_line, {}};
  return {command_line.substr(0, blank), command_line.substr(blank + 1)};
}

uint16_t run_command(dos::Machine& machine, LauncherState& state, const ChildHooks& hooks,
                     const SwappedLauncher& launch_swapped, std::string_view command_line) {
  const CommandWords words = split_command(command_line);
  if (words.program.size() > text_limit(kProgramWordSize)) return kProgramWordTooLong;

  if (hooks.begin) hooks.begin();
  uint16_t result = 0;
  if (state.swap_setting == 0 || !launch_swapped) {
    state.system_status = dos::system(machine, command_line);
  } else {
    result = launch_swapped(words.program, words.arguments, state.swap_setting,
                            dos::dos_environment(machine));
  }
  if (hooks.end) hooks.end();
  return result;
}

}  // namespace zymlan::launcher
