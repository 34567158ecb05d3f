// A host for tests that forwards every call to another host and fails the
// calls a test chooses: any call of a kind, the n-th one, or those on a
// matching path, with a chosen error number (ENOSPC, EIO, EACCES, EXDEV,
// EROFS, ...) or, for reads and writes, a short count. So a failed rename,
// link, sync, mkdir or unlink, or a disk that fills at a chosen step, can
// be had without making the host condition itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/host/host.h"

namespace dos::host {

// The kinds of calls a fault can name.
enum class Call : uint8_t {
  any,
  open,            // open, open_unnamed, open_unique
  link_unnamed,
  close,
  duplicate,
  read,            // read, read_at
  write,           // write, write_at
  seek,
  copy_range,
  info,            // info, link_info
  modified_time,
  set_modified_time,
  set_mode,
  set_blocking,
  truncate,
  allocate,
  sync,
  write_back,      // start_write_back, wait_write_back
  drop_cached,
  read_sequentially,
  sync_directory,
  lock,            // lock, locked_by_other
  link,
  rename,          // rename, rename_no_replace
  unlink,
  real_path,
  read_link,
  file_system,
  list,
  watch,           // open_watch, add_watch, take_watch_events
  make_directory,
  remove_directory,
  spawn,
  make_pipe,
  open_pty,
  poll,            // a failed one finds nothing ready
};

// The name an unnamed file goes by, after its directory, until it is
// linked: "<directory>/(unnamed)".
inline constexpr std::string_view kUnnamed = "(unnamed)";

struct Fault {
  Call call = Call::any;
  // Part of the path the call names (for a call on a descriptor, the path
  // it was opened by; for a rename or link, either name). Empty: any call.
  std::string path;
  // Only the n-th call that matches (1 is the first); 0: every one.
  int nth = 0;
  int error = 5;  // EIO
  // Reads and writes: instead of failing, move at most this many bytes.
  std::optional<size_t> short_count = std::nullopt;
  // Instead of failing, run this just before the call, which then goes on
  // as usual: another program acting at that very moment.
  std::function<void()> before = {};
};

class FaultyHost final : public Host {
 public:
  explicit FaultyHost(std::shared_ptr<Host> real = posix_host());

  // Faults are tried in the order added; the first that matches decides.
  void fail(Fault fault);
  void clear();
  // How many calls of the kind (any: all) have named a path containing
  // `path` so far, faulted or not.
  int count(Call call, std::string_view path = {}) const;

  // Bytes that writes (and copies inside the host) may still store before
  // the disk is full: a write past it stores what fits and reports the
  // short count, as a full disk does. Negative: no limit.
  int64_t write_budget = -1;
  // Bytes that reads (and copies inside the host) may still return before
  // a read fails with EACCES, as on a share where another program locked
  // the file. Negative: no limit.
  int64_t read_budget = -1;
  // Reading an open file's modification time fails.
  bool stamps_unreadable = false;
  // Every file system reports this type (statfs's magic number, such as
  // NFS's 0x6969), as a network share would; 0: the real one.
  int64_t file_system_type = 0;
  // Directory watches report nothing, as for the changes that another
  // machine makes on a share.
  bool watch_events_dropped = false;

  Outcome<int> open(const std::string& path, OpenFlags flags) override;
  Outcome<int> open_unnamed(const std::string& directory) override;
  Status link_unnamed(int fd, const std::string& path) override;
  Outcome<std::pair<int, std::string>> open_unique(const std::string& prefix) override;
  Status close(int fd) override;
  Outcome<int> duplicate(int fd) override;
  Outcome<size_t> read(int fd, std::span<uint8_t> into) override;
  Outcome<size_t> read_at(int fd, std::span<uint8_t> into, int64_t offset) override;
  Outcome<size_t> write(int fd, std::span<const uint8_t> from) override;
  Outcome<size_t> write_at(int fd, std::span<const uint8_t> from, int64_t offset) override;
  Outcome<int64_t> seek(int fd, int64_t offset, Whence whence) override;
  Outcome<size_t> copy_range(int from, int to, size_t length) override;
  Outcome<FileInfo> info(int fd) override;
  Outcome<FileInfo> info(const std::string& path) override;
  Outcome<FileInfo> link_info(const std::string& path) override;
  Outcome<Time> modified_time(int fd) override;
  Status set_modified_time(int fd, Time time) override;
  Status set_mode(int fd, uint32_t mode) override;
  Status set_mode(const std::string& path, uint32_t mode) override;
  Status set_blocking(int fd, bool blocking) override;
  Status truncate(int fd, int64_t length) override;
  Status allocate(int fd, int64_t offset, int64_t length) override;
  Status sync(int fd) override;
  Status start_write_back(int fd, int64_t offset, int64_t length) override;
  Status wait_write_back(int fd, int64_t offset, int64_t length) override;
  Status drop_cached(int fd, int64_t offset, int64_t length) override;
  Status read_sequentially(int fd) override;
  Status sync_directory(const std::string& path) override;
  Status lock(int fd, bool exclusive) override;
  Outcome<bool> locked_by_other(int fd, bool exclusive) override;
  Status link(const std::string& from, const std::string& to) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status rename_no_replace(const std::string& from, const std::string& to) override;
  Status unlink(const std::string& path) override;
  Outcome<std::string> real_path(const std::string& path) override;
  Outcome<std::string> read_link(const std::string& path) override;
  bool can_execute(const std::string& path) override;
  Outcome<FileSystemInfo> file_system(int fd) override;
  Outcome<FileSystemInfo> file_system(const std::string& path) override;
  Outcome<std::vector<DirEntry>> list(const std::string& directory) override;
  Status make_directory(const std::string& path, uint32_t mode) override;
  Status remove_directory(const std::string& path) override;
  Outcome<int> open_watch() override;
  Outcome<int> add_watch(int watch_fd, const std::string& directory, bool departures) override;
  Status remove_watch(int watch_fd, int watch) override;
  Outcome<std::vector<WatchEvent>> take_watch_events(int watch_fd) override;
  Outcome<int> spawn(const SpawnSpec& spec) override;
  Outcome<ChildState> wait(int pid, bool block, bool stopped) override;
  Status signal(int pid, Signal signal) override;
  Status signal_group(int group, Signal signal) override;
  bool leads_group(int pid) override;
  Outcome<int> watch_process(int pid) override;
  int process_id() override;
  int parent_process_id() override;
  uint32_t user_id() override;
  Outcome<std::string> executable_of(int pid) override;
  Outcome<int> parent_of(int pid) override;
  Outcome<Pipe> make_pipe(bool nonblocking) override;
  Outcome<Pty> open_pty(TerminalSize size) override;
  int poll(std::span<PollItem> items, int timeout_ms) override;
  bool is_terminal(int fd) override;
  std::optional<TerminalSize> terminal_size(int fd) override;
  Time real_time() override;
  int64_t monotonic_ms() override;
  void sleep_ms(int64_t ms) override;
  LocalTime local_time(int64_t seconds) override;
  int64_t seconds_of(const LocalTime& time) override;
  std::vector<std::string> environment() override;
  std::string working_directory() override;
  std::string executable_path() override;

 private:
  struct Armed {
    Fault fault;
    int seen = 0;
  };
  // The fault that this call meets, if any; counts the call.
  const Fault* meet(Call call, std::string_view path, std::string_view other = {});
  const Fault* meet_fd(Call call, int fd) { return meet(call, path_of(fd)); }
  std::string path_of(int fd) const;
  void opened(int fd, std::string path);

  std::shared_ptr<Host> real_;
  std::vector<Armed> faults_;
  std::vector<std::pair<Call, std::string>> history_;
  std::map<int, std::string> paths_;  // descriptor: the path it was opened by
};

}  // namespace dos::host
