// The host: the only way the DOS machine reaches the operating system.
//
// Every call says what it does on success and how it fails. A failure is
// the host's own error number (errno); the machine turns it into a DOS
// error in one place (dos/error.cc). No call throws. Descriptors are plain
// numbers owned by whoever opened them; every descriptor a host call makes
// is closed on exec, so a child gets only what its SpawnSpec hands it.
//
// PosixHost (posix_host.h) is the operating system itself; FaultyHost
// (faulty_host.h) forwards to another host and fails the calls a test
// chooses. Nothing here keeps state between calls, so one host may serve
// any number of machines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos::host {

// Success, or the host error number that a call failed with.
class Status {
 public:
  Status() = default;
  static Status failure(int error) { return Status(error); }
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

 private:
  explicit Status(int error) : error_(error) {}
  int error_ = 0;
};

// A value, or the host error number of the call that could not give one.
template <typename T>
class Outcome {
 public:
  Outcome(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  Outcome(Status status) : error_(status.ok() ? kNoValue : status.error()) {}  // NOLINT
  static Outcome failure(int error) { return Outcome(Status::failure(error)); }

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  Status status() const { return ok() ? Status() : Status::failure(error_); }
  T& value() { return value_; }
  const T& value() const { return value_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  // A failure made from a successful status: a programming slip, reported
  // as an I/O error rather than a value that is not there.
  static constexpr int kNoValue = 5;
  T value_{};
  int error_ = 0;
};

// A point in time: seconds and nanoseconds since the host's epoch.
struct Time {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  friend bool operator==(const Time&, const Time&) = default;
};

enum class FileType : uint8_t { unknown, regular, directory, symlink, fifo, socket, character_device, block_device };

struct FileInfo {
  FileType type = FileType::unknown;
  uint32_t mode = 0;  // permission bits (07777)
  int64_t size = 0;
  uint64_t device = 0;
  unsigned device_major = 0;
  unsigned device_minor = 0;
  uint64_t inode = 0;
  uint64_t links = 0;
  uint32_t owner = 0;  // the owning user's id
  Time modified;
  Time changed;

  bool is_regular() const { return type == FileType::regular; }
  bool is_directory() const { return type == FileType::directory; }
  bool owner_can_write() const { return (mode & 0200) != 0; }
  bool same_file(const FileInfo& other) const { return device == other.device && inode == other.inode; }
};

enum class Access : uint8_t { read, write, read_write };

struct OpenFlags {
  Access access = Access::read;
  bool create = false;     // make the file when it is missing
  bool exclusive = false;  // with create: EEXIST when the name is taken
  bool truncate = false;
  bool append = false;
  bool nonblocking = false;  // an open that would wait (a FIFO) fails at once
  bool no_follow = false;    // a symbolic link as the last component is refused (ELOOP)
  bool directory = false;    // only a directory opens
  uint32_t mode = 0666;      // for a new file, before the umask
};

enum class Whence : uint8_t { begin, current, end };

// A directory entry as the host lists it; `type` is unknown where the host
// file system does not say.
struct DirEntry {
  std::string name;
  FileType type = FileType::unknown;
};

struct FileSystemInfo {
  int64_t type = 0;  // the file system's magic number
  uint64_t free_bytes = 0;
};

// What a directory watch saw.
struct WatchEvent {
  enum class Kind : uint8_t {
    arrived,   // a name created or moved in
    written,   // a file written and closed
    left,      // a name removed or moved out
    gone,      // the watched directory itself removed, moved or unmounted
    overflow,  // the queue overflowed: anything may have happened
  };
  int watch = -1;
  Kind kind = Kind::arrived;
  std::string name;
};

// Signals the machine sends or takes.
enum class Signal : uint8_t { interrupt, terminate, kill, hangup, stop, cont, test };

// How a waited-for child is: still running, ended, or stopped by a signal.
struct ChildState {
  enum class Kind : uint8_t { running, exited, signalled, stopped };
  Kind kind = Kind::running;
  int exit_code = 0;           // exited
  bool by_interrupt = false;   // signalled: by SIGINT
};

// Where a child's standard handle goes.
struct Redirect {
  enum class Kind : uint8_t { inherit, null, descriptor, terminal };
  Kind kind = Kind::inherit;
  int fd = -1;
  static Redirect inherit() { return {}; }
  static Redirect null() { return {Kind::null, -1}; }
  static Redirect to(int fd) { return {Kind::descriptor, fd}; }
  // The child's controlling terminal (SpawnSpec::terminal).
  static Redirect terminal() { return {Kind::terminal, -1}; }
};

struct SpawnSpec {
  std::string program;  // host path of the executable
  std::vector<std::string> argv;
  std::vector<std::string> env;  // "NAME=value"
  std::string directory;         // working directory
  Redirect input;
  Redirect output;
  Redirect error;
  // The child leads a process group of its own, so that a signal reaches
  // every program it starts.
  bool own_group = false;
  // The child leads a session (and so a process group) of its own, without
  // a controlling terminal: our terminal's signals and stops never reach
  // it, and opening "/dev/tty" fails. With `terminal` (the path of a
  // terminal device), the child opens that device for the handles that are
  // Redirect::terminal(), and it becomes its controlling terminal.
  bool own_session = false;
  std::string terminal;
};

struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

struct Pty {
  int master = -1;
  int slave = -1;
  std::string name;  // the slave's path, for a child to open as its terminal
};

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// One descriptor of a wait: what to wait for, and what was found.
struct PollItem {
  int fd = -1;
  bool readable = false;  // found: input is waiting
  bool hung_up = false;   // found: the other end is gone, or the descriptor is bad
};

// Local calendar time, as the host's time zone gives it.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 0 is Sunday
};

class Host {
 public:
  virtual ~Host() = default;

  // ---- Files ----

  // Opens `path`; the descriptor, or the error (ENOENT, EACCES, EEXIST,
  // ELOOP for a link under no_follow, ENXIO for a FIFO without a reader
  // under nonblocking, ...).
  virtual Outcome<int> open(const std::string& path, OpenFlags flags) = 0;
  // A new regular file without a name in `directory`, for reading and
  // writing; EOPNOTSUPP, EISDIR or EINVAL where the host file system has
  // no unnamed files.
  virtual Outcome<int> open_unnamed(const std::string& directory) = 0;
  // Gives the unnamed file `fd` the name `path`; EEXIST when it is taken.
  virtual Status link_unnamed(int fd, const std::string& path) = 0;
  // A new file of a unique name made from `prefix` (which names its
  // directory), for reading and writing; its path.
  virtual Outcome<std::pair<int, std::string>> open_unique(const std::string& prefix) = 0;
  virtual Status close(int fd) = 0;
  // Another descriptor for the same open file.
  virtual Outcome<int> duplicate(int fd) = 0;

  // Up to `into.size()` bytes; 0 at the end of the file. A call cut short
  // by a signal is made again.
  virtual Outcome<size_t> read(int fd, std::span<uint8_t> into) = 0;
  virtual Outcome<size_t> read_at(int fd, std::span<uint8_t> into, int64_t offset) = 0;
  // One write: the count may be short (a full disk gives a short count
  // first, then ENOSPC). A call cut short by a signal is made again.
  virtual Outcome<size_t> write(int fd, std::span<const uint8_t> from) = 0;
  virtual Outcome<size_t> write_at(int fd, std::span<const uint8_t> from, int64_t offset) = 0;
  virtual Outcome<int64_t> seek(int fd, int64_t offset, Whence whence) = 0;
  // Copies up to `length` bytes from `from`'s position to `to`'s inside
  // the host, never through this process, or by sharing the data where the
  // file system can; both positions move on by the count. 0 at the end of
  // `from`. A full disk gives a short count first, then ENOSPC. EXDEV when
  // the two file systems cannot copy between them; EINVAL, ENOSYS,
  // EOPNOTSUPP or EPERM where the host cannot copy these two files at all
  // (a device, a pipe, an old kernel, a sandbox): read and write instead.
  virtual Outcome<size_t> copy_range(int from, int to, size_t length) = 0;

  virtual Outcome<FileInfo> info(int fd) = 0;
  // What `path` names, following symbolic links.
  virtual Outcome<FileInfo> info(const std::string& path) = 0;
  // What `path` names, a symbolic link itself rather than its target.
  virtual Outcome<FileInfo> link_info(const std::string& path) = 0;
  // The modification time of an open file.
  virtual Outcome<Time> modified_time(int fd) = 0;
  virtual Status set_modified_time(int fd, Time time) = 0;
  virtual Status set_mode(int fd, uint32_t mode) = 0;
  virtual Status set_mode(const std::string& path, uint32_t mode) = 0;
  virtual Status set_blocking(int fd, bool blocking) = 0;

  virtual Status truncate(int fd, int64_t length) = 0;
  // Takes the disk space of [offset, offset + length); ENOSPC when there
  // is not that much.
  virtual Status allocate(int fd, int64_t offset, int64_t length) = 0;
  // Flushes the file's data and its metadata to the disk itself.
  virtual Status sync(int fd) = 0;
  // Starts writing the cached data of [offset, offset + length) to the
  // disk, without waiting; EINVAL, ESPIPE or ENOSYS where the file cannot.
  virtual Status start_write_back(int fd, int64_t offset, int64_t length) = 0;
  // Waits until the data of [offset, offset + length) is written, starting
  // what is not under way yet; a write that failed is its error (EIO,
  // ENOSPC). Neither the metadata nor the disk's own cache is flushed:
  // only sync makes the data durable.
  virtual Status wait_write_back(int fd, int64_t offset, int64_t length) = 0;
  // The data of [offset, offset + length) will not be read again: what of
  // it is cached and already on the disk may leave the cache. Only advice:
  // a host may keep it.
  virtual Status drop_cached(int fd, int64_t offset, int64_t length) = 0;
  // The file will be read from start to end: the host may read further
  // ahead of each read. Only advice.
  virtual Status read_sequentially(int fd) = 0;
  // Flushes a directory, so that names made in it survive a power loss.
  virtual Status sync_directory(const std::string& path) = 0;

  // Open-file-description locks on the whole file, which the kernel drops
  // when the last descriptor of the description closes. EAGAIN (or
  // EACCES) when another description holds a lock in the way; EINVAL or
  // ENOLCK where the file system takes no locks.
  virtual Status lock(int fd, bool exclusive) = 0;
  // Whether another description holds a lock that a lock of this kind
  // would meet.
  virtual Outcome<bool> locked_by_other(int fd, bool exclusive) = 0;

  virtual Status link(const std::string& from, const std::string& to) = 0;
  // Renames over whatever `to` names.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Renames only when `to` is free: EEXIST when it is not, EINVAL where
  // the file system cannot promise that.
  virtual Status rename_no_replace(const std::string& from, const std::string& to) = 0;
  virtual Status unlink(const std::string& path) = 0;
  // The path with every symbolic link, "." and ".." resolved.
  virtual Outcome<std::string> real_path(const std::string& path) = 0;
  virtual Outcome<std::string> read_link(const std::string& path) = 0;
  // Whether this process may execute `path`.
  virtual bool can_execute(const std::string& path) = 0;
  virtual Outcome<FileSystemInfo> file_system(int fd) = 0;
  virtual Outcome<FileSystemInfo> file_system(const std::string& path) = 0;

  // ---- Directories ----

  // Every entry, "." and ".." included, in the host's order.
  virtual Outcome<std::vector<DirEntry>> list(const std::string& directory) = 0;
  virtual Status make_directory(const std::string& path, uint32_t mode) = 0;
  virtual Status remove_directory(const std::string& path) = 0;
  // A descriptor that turns readable when a watched directory changes.
  virtual Outcome<int> open_watch() = 0;
  // Watches `directory` (a directory only) for arrivals, written files and
  // its own end, and with `departures` for names leaving it too; the
  // watch's number within `watch_fd`.
  virtual Outcome<int> add_watch(int watch_fd, const std::string& directory, bool departures) = 0;
  virtual Status remove_watch(int watch_fd, int watch) = 0;
  // The events waiting, without blocking; empty when there are none.
  virtual Outcome<std::vector<WatchEvent>> take_watch_events(int watch_fd) = 0;

  // ---- Processes ----

  // Starts a child with default signal dispositions and an empty signal
  // mask; its process id. ENOEXEC for a file the host cannot run; the open's
  // error when the child cannot open its terminal.
  virtual Outcome<int> spawn(const SpawnSpec& spec) = 0;
  // The child's state; with `block`, waits until it has ended (or, with
  // `stopped`, stopped). ECHILD when there is no such child.
  virtual Outcome<ChildState> wait(int pid, bool block, bool stopped = false) = 0;
  virtual Status signal(int pid, Signal signal) = 0;
  // To every process of the group `group` leads.
  virtual Status signal_group(int group, Signal signal) = 0;
  virtual bool leads_group(int pid) = 0;
  // A descriptor that turns readable when the child ends; ENOSYS where the
  // kernel has none.
  virtual Outcome<int> watch_process(int pid) = 0;
  virtual int process_id() = 0;
  virtual int parent_process_id() = 0;
  // The user whose rights this process has (its effective user id).
  virtual uint32_t user_id() = 0;
  // The executable a process runs (another's through /proc).
  virtual Outcome<std::string> executable_of(int pid) = 0;
  // The parent of another process; ESRCH when it is gone.
  virtual Outcome<int> parent_of(int pid) = 0;
  virtual Outcome<Pipe> make_pipe(bool nonblocking) = 0;
  // A pseudo-terminal of this size, neither end our controlling terminal;
  // the master end does not block.
  virtual Outcome<Pty> open_pty(TerminalSize size) = 0;

  // ---- Waiting ----

  // Waits until one of `items` is readable or hung up, `timeout_ms` passes
  // (negative: no limit) or a signal arrives; how many are ready.
  virtual int poll(std::span<PollItem> items, int timeout_ms) = 0;

  // ---- Terminals ----

  virtual bool is_terminal(int fd) = 0;
  virtual std::optional<TerminalSize> terminal_size(int fd) = 0;

  // ---- Clocks ----

  virtual Time real_time() = 0;
  // Milliseconds of a clock that never goes back.
  virtual int64_t monotonic_ms() = 0;
  // Sleeps for `ms`, the whole time even when signals arrive.
  virtual void sleep_ms(int64_t ms) = 0;
  virtual LocalTime local_time(int64_t seconds) = 0;
  // The seconds of a local time; a moment the clock skipped is taken as
  // the host's mktime takes it.
  virtual int64_t seconds_of(const LocalTime& time) = 0;

  // ---- This process ----

  virtual std::vector<std::string> environment() = 0;
  virtual std::string working_directory() = 0;
  // The running program's own executable file.
  virtual std::string executable_path() = 0;
};

// Writes the whole of `bytes`, however many writes it takes; the first
// failure ends it, and a write that takes nothing is a full device
// (ENOSPC).
Status write_all(Host& host, int fd, std::string_view bytes);
// The whole of the file at `path`; nothing when it cannot be opened or
// read, or holds more than `limit` bytes.
std::optional<std::string> read_file(Host& host, const std::string& path, size_t limit);

// The operating system itself.
std::shared_ptr<Host> posix_host();

// Standard handles, as every host numbers them.
constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

}  // namespace dos::host
