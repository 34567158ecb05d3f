// The real service on a tmux pane, over a scratch directory: the request
// directory req/ is drive R:, the scratch directory itself drive W: and the
// working directory, so that files put there are W:\NAME for the requests.
#pragma once

#include <chrono>
#include <string>

#include "tests/support/scratch.h"
#include "tests/support/tmux.h"

namespace test {

class ServicePane {
 public:
  ServicePane(int columns = 80, int rows = 25);

  // Starts ZYMLAN 'R:\' with `options` at the pane's shell and waits until
  // it waits for requests; false when tmux or the service never got there.
  bool start(const std::string& options = "/T1");
  // A request of line `line` ("05") with these three lines.
  void request(const std::string& line, const std::string& function, const std::string& shell_command,
               const std::string& note);
  // Waits (bounded) until line `line` is answered and its busy marker gone.
  bool answered(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::string answer(const std::string& line);
  // The running service's process id, from its lock file; -1 when none.
  int service_pid();
  // Signals to the service: a terminal's stop (SIGTSTP), a service
  // manager's (SIGTERM). False when there is no service to signal.
  bool stop_service_from_terminal();
  bool terminate_service();
  // Waits (bounded) until the pane's shell is in the foreground again.
  bool service_ended(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The terminal's input modes as the shell's `stty -a` reports them: true
  // when line editing and echo are on, as a shell leaves them.
  bool terminal_modes_restored();

  std::string path(const std::string& name) const { return dir_ / name; }
  TmuxPane& pane() { return pane_; }

 private:
  ScratchDir dir_;
  TmuxPane pane_;
};

}  // namespace test
