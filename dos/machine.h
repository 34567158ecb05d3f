// The DOS machine: one object that owns every DOS service the programs use.
// Each program (and each test) builds its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos/arena.h"
#include "dos/bios/keyboard.h"
#include "dos/bios/terminal.h"
#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/file.h"
#include "dos/file_system.h"
#include "dos/registers.h"

namespace dos {

struct DosVersion {
  uint8_t major = 5;
  uint8_t minor = 0;
};

struct MachineOptions {
  std::vector<std::string> host_env;  // "NAME=value" entries
  std::string host_cwd;
  std::string builtin_dir;  // host directory behind Z:
  std::string program_host_path;  // the running program, for its environment block
  std::unique_ptr<Clock> clock;  // the host clock when empty
  // The running program's memory; its environment block is filled from
  // the DOS environment table when `arena.environment` is empty.
  ArenaOptions arena;
  // Tests get no keys and leave the process's signals alone.
  bios::KeyboardOptions keyboard{bios::KeyboardOptions::Source::none, -1, false, 50};
  bool raw_terminal = false;  // put a terminal on standard input in raw mode
  DosVersion dos_version;  // what function 30h reports
};

class Machine {
 public:
  explicit Machine(MachineOptions options);
  // Handlers installed at start refer to the machine, so it stays put.
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  // A machine for the running process: its environment, working directory
  // and the built-in drive beside the executable.
  static MachineOptions host_options();

  Drives& drives() { return drives_; }
  const Drives& drives() const { return drives_; }
  FileSystem& files() { return files_; }
  Faults& faults() { return faults_; }
  Clock& clock() { return *clock_; }
  Arena& arena() { return *arena_; }
  bios::Keyboard& keyboard() { return *keyboard_; }
  const std::vector<std::string>& host_env() const { return host_env_; }
  DosVersion dos_version() const { return dos_version_; }

  // A software interrupt (INT n): runs the handler the vector points at now.
  // False when it points at no handler of ours.
  bool interrupt(uint8_t number, Registers& regs) { return arena_->interrupts.dispatch(number, regs); }

 private:
  std::vector<std::string> host_env_;
  DosVersion dos_version_;
  Drives drives_;
  Faults faults_;
  FileSystem files_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Arena> arena_;
  std::unique_ptr<bios::Terminal> terminal_;
  std::unique_ptr<bios::Keyboard> keyboard_;
};

}  // namespace dos
