// The DOS machine: one object that owns every DOS service the programs use.
// Each program (and each test) builds its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/file.h"
#include "dos/file_system.h"

namespace dos {

struct MachineOptions {
  std::vector<std::string> host_env;  // "NAME=value" entries
  std::string host_cwd;
  std::string builtin_dir;  // host directory behind Z:
  std::unique_ptr<Clock> clock;  // the host clock when empty
};

class Machine {
 public:
  explicit Machine(MachineOptions options);
  // A machine for the running process: its environment, working directory
  // and the built-in drive beside the executable.
  static MachineOptions host_options();

  Drives& drives() { return drives_; }
  FileSystem& files() { return files_; }
  Faults& faults() { return faults_; }
  Clock& clock() { return *clock_; }
  const std::vector<std::string>& host_env() const { return host_env_; }

 private:
  std::vector<std::string> host_env_;
  Drives drives_;
  Faults faults_;
  FileSystem files_;
  std::unique_ptr<Clock> clock_;
};

}  // namespace dos
