// Host conditions that tests make and look at where std::filesystem has no
// word for them: special files, exact stamps, signals, forked children,
// pipes and pseudo-terminals. The system calls they need are made here, so
// that no test includes a system header.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run.h"

namespace test {

// ---- Signals ----

// The signal numbers tests send and expect (host_conditions.cc checks each
// against the system's own).
inline constexpr int kSigHup = 1;
inline constexpr int kSigInt = 2;
inline constexpr int kSigAbrt = 6;
inline constexpr int kSigKill = 9;
inline constexpr int kSigUsr1 = 10;
inline constexpr int kSigSegv = 11;
inline constexpr int kSigPipe = 13;
inline constexpr int kSigTerm = 15;
inline constexpr int kSigWinch = 28;

using SignalHandler = void (*)(int);

// Sends `signal` to the calling thread; false when it could not.
bool raise_signal(int signal);
// Sends `signal` to process `pid` (0 only asks whether it is there); false
// when it could not.
bool send_signal(int pid, int signal);
int process_id();
bool running_as_root();

// The handler in force for `signal`.
SignalHandler signal_handler(int signal);
// Puts `handler` in force for `signal`, with no flags and an empty mask.
bool set_signal_handler(int signal, SignalHandler handler);
bool ignore_signal(int signal);
// The first real-time signal a program may use.
int first_free_realtime_signal();

// `signals` blocked in the calling thread while this lives.
class BlockedSignals {
 public:
  explicit BlockedSignals(std::span<const int> signals);
  ~BlockedSignals();
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  struct Mask;
  std::unique_ptr<Mask> before_;
};

// The process ids of the calling thread's children, as the kernel lists
// them.
std::string children_of_this_thread();

// The actions of `signals` as they were when this was made, put back when
// it goes.
class SavedSignalActions {
 public:
  explicit SavedSignalActions(std::span<const int> signals);
  ~SavedSignalActions();
  SavedSignalActions(const SavedSignalActions&) = delete;
  SavedSignalActions& operator=(const SavedSignalActions&) = delete;
  bool ok() const { return ok_; }

 private:
  struct Saved;
  std::vector<std::unique_ptr<Saved>> saved_;
  bool ok_ = true;
};

// ---- Files ----

// False when the name could not be made (a device node needs rights that a
// test may lack).
bool make_fifo(const std::string& path);
// A UNIX socket bound to `path`, closed again: its name stays.
bool make_socket(const std::string& path);
// A character device node like /dev/null.
bool make_null_device(const std::string& path);
// The inode number, or 0 when `path` names nothing.
uint64_t inode_of(const std::string& path);

// A modification time to the nanosecond.
struct Stamp {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};
// {0, 0} when `path` names nothing.
Stamp modification_time(const std::string& path);
// Sets the access and modification times of `path`.
bool set_modification_time(const std::string& path, Stamp stamp);

// The owner (user id) of what `path` names; -1 when it names nothing.
int64_t owner_of(const std::string& path);
// "device:inode" of what `path` names, as JOURNAL_STREAM gives a stream.
std::string device_and_inode(const std::string& path);

// ---- Users and the network ----

int effective_user_id();
// The names of this process's user and of its primary group.
struct UserNames {
  std::string user;
  std::string group;
};
std::optional<UserNames> current_user();
// A TCP port on the loopback that nothing listens on now; -1 when none.
int free_loopback_port();

// A UNIX datagram socket bound to `path` (as a service manager's
// notification socket), closed with it; receiving never blocks.
class DatagramSocket {
 public:
  explicit DatagramSocket(const std::string& path);
  ~DatagramSocket();
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;
  bool bound() const { return bound_; }
  // The messages that came so far, in order; empty when none.
  std::vector<std::string> receive();

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// ---- Processes ----

// A copy of this process made by fork (stdio flushed first), running `body`
// without core dumps and exiting with the code that it returns.
class ForkedChild {
 public:
  explicit ForkedChild(const std::function<int()>& body);
  ~ForkedChild();  // kills the child if it still runs
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  void send(int signal);
  // Waits for the end: its exit code, or the signal that ended it.
  RunResult wait();

 private:
  int pid_ = -1;
};

// ---- Descriptors ----

// Standard output (descriptor 1) goes to the file `path` while this lives.
class StandardOutputTo {
 public:
  explicit StandardOutputTo(const std::string& path);
  ~StandardOutputTo();
  StandardOutputTo(const StandardOutputTo&) = delete;
  StandardOutputTo& operator=(const StandardOutputTo&) = delete;
  bool ok() const { return saved_ >= 0; }

 private:
  int saved_ = -1;
};

// A pipe; both ends are closed with it.
class Pipe {
 public:
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return read_end_ >= 0; }
  int read_end() const { return read_end_; }
  int write_end() const { return write_end_; }
  // Writes all of `bytes` in one write; false when fewer went.
  bool write(std::string_view bytes);
  void close_write_end();

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

// A pseudo-terminal pair, neither end our controlling terminal, the master
// end not blocking; both ends are closed with it.
class Pty {
 public:
  Pty();  // of no size
  Pty(int columns, int rows);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  // Gives the terminal a new size (the program on it learns by SIGWINCH).
  bool resize(int columns, int rows);
  // Waits until output is there to read on the master end.
  bool wait_for_output(std::chrono::milliseconds timeout);
  // What the slave side wrote that has not been read yet.
  std::string read_available();

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Whether the terminal `fd` is in raw mode: no echo, no line editing, no
// signal keys, no CR translation or flow control, reads that return at
// once.
bool is_raw(int fd);

// A terminal's modes as they were when this was made.
class SavedTerminalModes {
 public:
  explicit SavedTerminalModes(int fd);
  ~SavedTerminalModes();
  SavedTerminalModes(const SavedTerminalModes&) = delete;
  SavedTerminalModes& operator=(const SavedTerminalModes&) = delete;
  bool ok() const { return modes_ != nullptr; }
  // Puts them in force again, at once.
  bool restore();
  // Whether the terminal's input, local and control modes and its read
  // timing are those saved.
  bool in_force() const;

 private:
  struct Modes;
  int fd_;
  std::unique_ptr<Modes> modes_;
};

}  // namespace test
