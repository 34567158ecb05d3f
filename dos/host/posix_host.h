// The host that is the operating system itself: each call is the system
// call it names, with nothing added but the retry of a call a signal cut
// short.
#pragma once

#include "dos/host/host.h"

namespace dos::host {

// Carries out the Host interface without data members of its own: what a call works on comes in as
// a descriptor, a path or a process id. The process calls build on one another: spawn returns the
// pid that wait, signal and watch_process take, and for a child started with own_session or
// own_group that pid is also the group for signal_group. Their failures come back as the errno of
// the system call that failed.
class PosixHost final : public Host {
 public:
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
  // Also serves executable_of, which passes it a link under /proc.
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
  // Returns once the child has become the program or has failed on the way. A failed start comes
  // back as the child's errno, with the child already reaped; after a success the caller still
  // owes a wait.
  Outcome<int> spawn(const SpawnSpec& spec) override;
  // Without block, a child that has not changed state gives a default ChildState, not a failure.
  // Once an exit or a death by signal is reported the child is reaped, and the system may give its
  // pid to another process.
  Outcome<ChildState> wait(int pid, bool block, bool stopped) override;
  // Signal::test delivers nothing: success means that the process exists and may be signalled.
  Status signal(int pid, Signal signal) override;
  Status signal_group(int group, Signal signal) override;
  // False also when the process is gone.
  bool leads_group(int pid) override;
  // The descriptor turns readable when the process ends, so poll can wait for it beside others. It
  // does not reap a child, and the caller closes it.
  Outcome<int> watch_process(int pid) override;
  int process_id() override;
  int parent_process_id() override;
  uint32_t user_id() override;
  Outcome<std::string> executable_of(int pid) override;
  Outcome<int> parent_of(int pid) override;
  // The nonblocking choice applies to both ends.
  Outcome<Pipe> make_pipe(bool nonblocking) override;
  // The caller owns both descriptors; reads and writes on the master do not block.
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
};

}  // namespace dos::host
