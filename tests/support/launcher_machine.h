// A DOS machine on a scratch directory for the launcher's tests: C: is the
// scratch root, the current directory is C:\WORK and Z: is scratch/ZDRIVE.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/host/faulty_host.h"
#include "dos/machine.h"
#include "launcher/launcher_state.h"
#include "tests/support/scratch.h"

namespace test {

class LauncherMachine {
 public:
  LauncherMachine();
  // A fresh machine with these environment entries besides the drive
  // mapping (the files in the scratch directory stay).
  void restart(std::vector<std::string> env);
  // The same with the machine's options adjusted first.
  void restart(std::vector<std::string> env, const std::function<void(dos::MachineOptions&)>& adjust);

  dos::Machine& machine() { return *machine_; }
  // The machine's host, which fails what a test tells it to.
  dos::host::FaultyHost& faults() { return *host_; }
  zymlan::launcher::LauncherState& state() { return state_; }
  std::string host(std::string_view relative) const { return dir_ / relative; }
  // Makes a host file, with its directories.
  void file(std::string_view relative, std::string_view content = "x");
  // Makes an executable host file (a shell script).
  void program(std::string_view relative, std::string_view script);

 private:
  ScratchDir dir_;
  std::shared_ptr<dos::host::FaultyHost> host_ = std::make_shared<dos::host::FaultyHost>();
  std::unique_ptr<dos::Machine> machine_;
  zymlan::launcher::LauncherState state_;
};

}  // namespace test
