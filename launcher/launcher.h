// The program launcher as the service owns it: its state, the machine it
// runs on and the screen's child hooks, with the launcher's operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "dos/machine.h"
#include "launcher/command_runner.h"
#include "launcher/examine_path.h"
#include "launcher/find_interpreter.h"
#include "launcher/find_program.h"
#include "launcher/launcher_state.h"
#include "launcher/swap_directory.h"

namespace launcher {

class Launcher {
 public:
  Launcher(dos::Machine& machine, ChildHooks hooks) : machine_(machine), hooks_(std::move(hooks)) {}

  LauncherState& state() { return state_; }
  const LauncherState& state() const { return state_; }
  // Part of the swapped runs; until one is given every command runs
  // through the command interpreter.
  void set_swapped_launcher(SwappedLauncher launch) { launch_swapped_ = std::move(launch); }

  uint16_t run_command(std::string_view command_line) {
    return launcher::run_command(machine_, state_, hooks_, launch_swapped_, command_line);
  }
  int16_t examine_path(std::string_view path, std::string& full_path) {
    return launcher::examine_path(machine_, state_, path, state_.path_parts, full_path);
  }
  int file_exists(const std::string& path) { return launcher::file_exists(machine_, path); }
  int try_extensions(std::string& path) { return launcher::try_extensions(machine_, path); }
  int16_t find_program(std::string& path) { return launcher::find_program(machine_, state_, path); }
  void find_interpreter() { launcher::find_interpreter(machine_, state_); }
  int find_swap_directory(std::string& directory) {
    return launcher::find_swap_directory(machine_, state_, directory);
  }

 private:
  dos::Machine& machine_;
  ChildHooks hooks_;
  SwappedLauncher launch_swapped_;
  LauncherState state_;
};

}  // namespace launcher
