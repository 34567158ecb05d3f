// The DOS machine: one object that owns every DOS service the programs use.
// Each program (and each test) builds its own.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/memory/arena.h"
#include "dos/bios/keyboard.h"
#include "dos/host/terminal.h"
#include "dos/bios/video.h"
#include "dos/child_console.h"
#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/memory/ems_manager.h"
#include "dos/file.h"
#include "dos/file_system.h"
#include "dos/host/directories.h"
#include "dos/host/host.h"
#include "dos/memory/host_routines.h"
#include "dos/open_files.h"
#include "dos/process.h"
#include "dos/registers.h"
#include "dos/memory/xms_manager.h"

namespace dos {

struct DosVersion {
  uint8_t major = 5;
  uint8_t minor = 0;
};

// How a program run in the machine's own process ended (see
// Machine::add_program). A program that stays resident keeps its PSP block
// at `resident_paragraphs`; DOS reports termination type 3 for it.
struct ProgramEnd {
  ReturnCode::Termination termination = ReturnCode::Termination::normal;
  uint8_t exit_code = 0;
  uint16_t resident_paragraphs = 0;
};
// Runs as the child whose PSP is at `psp`; it is the current PSP meanwhile.
using ProgramBody = std::function<ProgramEnd(Machine& machine, uint16_t psp)>;

// DOS function 4Ch: the program ends with `code`. Thrown out of the
// interrupt; the program's entry point catches it and ends the process.
struct ProgramExit {
  int code = 0;
};

struct MachineOptions {
  // The operating system the machine runs on; the real one when empty.
  std::shared_ptr<host::Host> host;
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
  // The memory managers, present by default as a DOS emulator has them.
  // The variables DOS_EMS, DOS_EMS_VERSION, DOS_EMS_FAIL, DOS_XMS and
  // DOS_XMS_FAIL of `host_env` change them (see memory_settings.h).
  EmsOptions ems;
  XmsOptions xms;
  // Video mode, rows, a multitasker, and the terminal that shows the display.
  bios::VideoOptions video;
  // Writes to a closed pipe or socket fail instead of ending the process:
  // an unattended service must outlive the reader of its output.
  bool ignore_broken_pipes = false;
  // Directory listings kept in step by the host's change events (where they
  // report every change), for a program that runs long and looks into the
  // same directories again and again, as the service does. A short-lived
  // one (COMMAND.COM) pays more for the watches than they save: the kernel
  // makes the last close of a watch wait for its readers.
  bool watch_directories = false;
  // Where the DOS names of directories read are kept for the programs that
  // come after (host/name_store.h); none when empty. For a short-lived
  // program that searches the same large directories as the one before it.
  std::string name_store_dir;
};

class Machine {
 public:
  explicit Machine(MachineOptions options);
  // Handlers installed at start refer to the machine, so it stays put.
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  // A machine for the running process: its environment, working directory
  // and the built-in drive beside the executable; a terminal on standard
  // output is where the display can be shown, in the mode its description
  // allows (machine_display.cc).
  static MachineOptions host_options();
  // The same for a program that never shows the display (the interpreter):
  // it leaves the terminal and its description alone, and a program that
  // calls only this links none of the display's terminal code.
  static MachineOptions text_host_options();

  host::Host& host() const { return *host_; }
  Drives& drives() { return drives_; }
  const Drives& drives() const { return drives_; }
  FileSystem& files() { return files_; }
  Clock& clock() { return *clock_; }
  // The DOS memory with what lives in it (the memory managers, the BIOS
  // video), made when first wanted: the interpreter, started for every
  // command line, runs host programs and never needs it.
  Arena& arena() {
    if (pending_) build_memory();
    return *arena_;
  }
  bios::Keyboard& keyboard() { return *keyboard_; }
  bios::Video& video() {
    if (pending_) build_memory();
    return *video_;
  }
  const std::vector<std::string>& host_env() const { return host_env_; }
  // The DOS environment table made from the host's (dos_environment) when
  // first asked for: what the running program and its interpreter start
  // with.
  const std::vector<std::string>& start_environment() const;
  // The host directories behind the entries of `dos_path`, in order with
  // the built-in drive's last, when it is the PATH of start_environment, as
  // it came from the host; nullptr for any other.
  const std::vector<std::string>* host_directories_of(std::string_view dos_path) const;
  DosVersion dos_version() const { return dos_version_; }
  EmsManager& ems() {
    if (pending_) build_memory();
    return *ems_;
  }
  XmsManager& xms() {
    if (pending_) build_memory();
    return *xms_;
  }
  OpenFiles& open_files() { return open_files_; }
  HostRoutines& routines() { return routines_; }

  // A program that EXEC (4Bh) runs in this process instead of a host file,
  // by its full DOS path (any case): tests' children.
  void add_program(const std::string& dos_path, ProgramBody body);
  const ProgramBody* program(std::string_view dos_path) const;
  // What function 4Dh reports: the last child's termination and exit code.
  uint16_t child_return_code = 0;

  // A software interrupt (INT n): runs the handler the vector points at now.
  // False when it points at no handler of ours.
  bool interrupt(uint8_t number, Registers& regs) { return arena().interrupts.dispatch(number, regs); }
  // A far call: a handler of the interrupt table (the XMS entry point) or a
  // host routine's stub lying at the address. False when neither is there.
  bool call_far(FarPtr address, Registers& regs) {
    return arena().interrupts.call(address, regs) || routines_.call(arena_->memory, address, regs);
  }

  // The program's standard output, for the text it writes there itself.
  bool output_is_terminal() const { return host_->is_terminal(host::kStandardOutput); }
  // Writes all of `text`; what a closed or full output refuses is lost.
  void write_output(std::string_view text) { (void)host::write_all(*host_, host::kStandardOutput, text); }
  // The same on standard error.
  void write_error(std::string_view text) { (void)host::write_all(*host_, host::kStandardError, text); }

  // Suspends the program; the display shows its frame first.
  void delay(std::chrono::milliseconds time);

  // Children started from now on write their standard output and error
  // (where not redirected) to a console of the machine's instead of ours
  // (see ChildConsole): with a size alone, the full screen's pseudo-terminal,
  // whose output reaches interrupt 29h, byte by byte.
  void set_child_console(int columns, int rows) { child_console_ = ChildConsole{columns, rows, {}, true}; }
  void set_child_console(ChildConsole console) { child_console_ = std::move(console); }
  void clear_child_console() { child_console_.reset(); }
  const std::optional<ChildConsole>& child_console() const { return child_console_; }

 private:
  // What the DOS memory is made of, until it is made.
  struct Pending {
    ArenaOptions arena;
    EmsOptions ems;
    XmsOptions xms;
    bios::VideoOptions video;
    std::string program_host_path;
  };
  void build_memory();

  std::shared_ptr<host::Host> host_;
  std::vector<std::string> host_env_;
  DosVersion dos_version_;
  host::Directories directories_;
  mutable std::optional<std::vector<std::string>> start_env_;
  mutable std::vector<std::string> start_path_;
  Drives drives_;
  FileSystem files_;
  std::unique_ptr<Clock> clock_;
  std::optional<Pending> pending_;
  std::unique_ptr<Arena> arena_;
  std::unique_ptr<EmsManager> ems_;
  std::unique_ptr<XmsManager> xms_;
  OpenFiles open_files_;
  HostRoutines routines_;
  std::map<std::string, ProgramBody> programs_;
  std::unique_ptr<host::Terminal> terminal_;
  std::unique_ptr<bios::Keyboard> keyboard_;
  // Last, so that its last frame goes out before the rest is taken down.
  std::unique_ptr<bios::Video> video_;
  std::optional<ChildConsole> child_console_;
};

}  // namespace dos
