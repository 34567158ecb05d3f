// The shell command of a COPY, run on the finished copy while it still has
// its temporary name.
#include "service/service.h"

namespace zymlan {

std::optional<std::string> Service::shell_command_for(const std::string& temporary) {
  std::string command = request_.shell_command;
  while (!command.empty() && (command.back() == '\n' || command.back() == '\r' || command.back() == ' '))
    command.pop_back();
  if (command.empty() || command[0] == ' ') return std::nullopt;
  if (const size_t at = command.find("%s"); at != std::string::npos) {
    // The name must stay one argument: the interpreter would read these as
    // redirection or a pipe.
    if (temporary.find_first_of("<>|") != std::string::npos) {
      screen_.printf(1, screen::window::kActivity, "  shell: the name %s holds < > or |; not run.\r", temporary.c_str());
      return std::nullopt;
    }
    command.replace(at, 2, temporary);
    // Never cut: a cut command would run on another name or with other
    // arguments.
    if (command.size() > kCommandLineLength) {
      screen_.printf(1, screen::window::kActivity, "  shell: command line of %zu characters, longer than %zu; not run.\r",
                     command.size(), kCommandLineLength);
      return std::nullopt;
    }
  }
  return command;
}

bool Service::run_shell_command(const std::string& command) {
  // A stop that came during the copy would end the command at once.
  if (stop_requested()) return false;
  screen_.printf(1, screen::window::kActivity, "  shell: %s\r", command.c_str());
  run_command(command);
  screen_.redraw();
  return !stop_requested();
}

}  // namespace zymlan
