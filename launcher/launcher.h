// The program launcher as the service owns it: its state, the machine it
// runs on and the screen's child hooks, with the launcher's operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dos/machine.h"
#include "launcher/command_runner.h"
#include "launcher/examine_path.h"
#include "launcher/find_interpreter.h"
#include "launcher/find_program.h"
#include "launcher/launch_swapped.h"
#include "launcher/launcher_state.h"
#include "launcher/swap_directory.h"

namespace zymlan::launcher {

// Holds one LauncherState and passes it to the operations that need it, so an interpreter resolved
// by one call is there for the next, and path_parts belongs to whichever lookup ran last. The
// machine is held by reference and must outlive the object.
class Launcher {
 public:
  // The swapping launcher is this one's own launch_swapped(); the object
  // stays where it was built.
  Launcher(dos::Machine& machine, ChildHooks hooks) : machine_(machine), hooks_(std::move(hooks)) {
    launch_swapped_ = [this](std::string_view program, std::string_view arguments, uint16_t method,
                             const std::vector<std::string>& environment) {
      return launch_swapped(program, arguments, method, environment);
    };
  }
  // launch_swapped_ captures `this`, so a copy would still launch through the first object.
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  LauncherState& state() { return state_; }
  const LauncherState& state() const { return state_; }
  // What run_command calls with a non-zero swap_setting.
  void set_swapped_launcher(SwappedLauncher launch) { launch_swapped_ = std::move(launch); }

  // The launcher:: prefix is needed in these wrappers, because the members hide the free functions
  // of the same names.
  uint16_t run_command(std::string_view command_line) {
    return launcher::run_command(machine_, state_, hooks_, launch_swapped_, command_line);
  }
  // A direct call runs this routine even after set_swapped_launcher has given run_command another
  // one.
  uint16_t launch_swapped(std::string_view program, std::string_view arguments, uint16_t method,
                          const std::vector<std::string>& environment) {
    // The host routines are installed at the first swapped launch and kept, so later launches do
    // not register them again.
    if (!resident_) resident_ = install_resident_code(machine_);
    return launcher::launch_swapped(machine_, state_, *resident_, program, arguments, method, environment);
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
  // Empty until the first swapped launch.
  std::optional<ResidentCode> resident_;
};

}  // namespace zymlan::launcher
