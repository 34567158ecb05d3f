/*
 * Decides at each call whether to pass it on to real_, cut it short or answer with an error. Calls
 * with a kind in Call go through meet, which logs them and tries the armed faults in order; a null
 * result lets the call go on. Calls on a descriptor are matched by path, so the calls that open a
 * file note its name in paths_ and close drops it. The budgets and switches act apart from the
 * faults, inside the calls they concern. Calls that Call does not list are forwarded untouched and
 * leave no trace in the history.
 */
#include "dos/host/faulty_host.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace dos::host {

FaultyHost::FaultyHost(std::shared_ptr<Host> real) : real_(std::move(real)) {}

// The match count starts at 0 here, so nth counts from the moment the fault is added, not from the
// first call in the history. Adding may move the list, so a Fault pointer from meet is good only
// until the next fail or clear.
void FaultyHost::fail(Fault fault) { faults_.push_back({std::move(fault), 0}); }

// The history and the descriptor names stay: count goes on from where it was, and files still open
// can be matched by faults added later.
void FaultyHost::clear() {
  faults_.clear();
  write_budget = -1;
  read_budget = -1;
  stamps_unreadable = false;
  file_system_type = 0;
  watch_events_dropped = false;
}

// Searches the log that meet writes. An empty path is found in every name, so it leaves only the
// kind to decide.
int FaultyHost::count(Call call, std::string_view path) const {
  return static_cast<int>(std::count_if(history_.begin(), history_.end(), [&](const auto& entry) {
    return (call == Call::any || entry.first == call) && entry.second.find(path) != std::string::npos;
  }));
}

// Logs first, so that faulted calls are counted too. A call with two names leaves an entry under
// each, so that either name finds it.
const Fault* FaultyHost::meet(Call call, std::string_view path, std::string_view other) {
  history_.emplace_back(call, std::string(path));
  if (!other.empty()) history_.emplace_back(call, std::string(other));
  for (Armed& armed : faults_) {
    const Fault& f = armed.fault;
    if (f.call != Call::any && f.call != call) continue;
    const bool named = f.path.empty() || path.find(f.path) != std::string_view::npos ||
                       (!other.empty() && other.find(f.path) != std::string_view::npos);
    if (!named) continue;
    // Counts only calls that get this far: a fault earlier in the list that decides a call hides
    // it from the later ones. Two like faults with nth 1 thus take turns: the first fails call 1,
    // and on call 2 it has seen 2 and steps aside for the second, which has seen 1.
    ++armed.seen;
    if (f.nth != 0 && armed.seen != f.nth) continue;
    // An action wins over error and short_count, and null tells the caller to go on to the real
    // host. If the action calls this host itself, it comes back through meet; with nth 1 the count
    // has already been raised, so the action does not start again.
    if (f.before) {
      // Copied out: the action may add faults, and the list move.
      const std::function<void()> act = f.before;
      act();
      return nullptr;
    }
    return &f;
  }
  return nullptr;
}

// Empty for a descriptor not opened by name here, such as standard input or a pipe end. Only
// faults with an empty path match such a call.
std::string FaultyHost::path_of(int fd) const {
  auto it = paths_.find(fd);
  return it == paths_.end() ? std::string() : it->second;
}

// Overwrites what is there, which lets link_unnamed rename an entry and a reused descriptor number
// take its new file's name.
void FaultyHost::opened(int fd, std::string path) { paths_[fd] = std::move(path); }

namespace {

// The Status turns into an Outcome where the caller returns one. With error 0 the two differ: a
// Status call is skipped yet reports success, while an Outcome call reports error 5.
Status failed(const Fault* f) { return Status::failure(f->error); }

}  // namespace

Outcome<int> FaultyHost::open(const std::string& path, OpenFlags flags) {
  if (const Fault* f = meet(Call::open, path)) return failed(f);
  Outcome<int> fd = real_->open(path, flags);
  if (fd.ok()) opened(*fd, path);
  return fd;
}

Outcome<int> FaultyHost::open_unnamed(const std::string& directory) {
  // A made-up name, so that faults and count can pick out unnamed files, as "/tmp/(unnamed)" for
  // the directory "/tmp".
  const std::string name = directory + "/" + std::string(kUnnamed);
  if (const Fault* f = meet(Call::open, name)) return failed(f);
  Outcome<int> fd = real_->open_unnamed(directory);
  if (fd.ok()) opened(*fd, name);
  return fd;
}

Status FaultyHost::link_unnamed(int fd, const std::string& path) {
  // Matched by the new name or by the one the descriptor goes by so far, so a fault on "(unnamed)"
  // is met here too.
  if (const Fault* f = meet(Call::link_unnamed, path, path_of(fd))) return failed(f);
  Status linked = real_->link_unnamed(fd, path);
  // From here on, faults on this descriptor match the real name and no longer "(unnamed)".
  if (linked.ok()) opened(fd, path);
  return linked;
}

Outcome<std::pair<int, std::string>> FaultyHost::open_unique(const std::string& prefix) {
  // The unique name does not exist yet, so a fault can match only the prefix; later calls on the
  // descriptor match the full path.
  if (const Fault* f = meet(Call::open, prefix)) return failed(f);
  Outcome<std::pair<int, std::string>> made = real_->open_unique(prefix);
  if (made.ok()) opened(made->first, made->second);
  return made;
}

Status FaultyHost::close(int fd) {
  // Must come before the erase, since it looks the path up by descriptor. The fault is held back
  // until the real close is done, or the descriptor would leak.
  const Fault* f = meet_fd(Call::close, fd);
  paths_.erase(fd);
  // The descriptor is gone either way, as a failed close leaves it.
  Status closed = real_->close(fd);
  return f ? failed(f) : closed;
}

Outcome<int> FaultyHost::duplicate(int fd) {
  if (const Fault* f = meet_fd(Call::duplicate, fd)) return failed(f);
  Outcome<int> copy = real_->duplicate(fd);
  // The copy has an entry of its own, so closing one of the two leaves the other's name in place.
  if (copy.ok()) opened(*copy, path_of(fd));
  return copy;
}

Outcome<size_t> FaultyHost::read(int fd, std::span<uint8_t> into) {
  size_t wanted = into.size();
  if (const Fault* f = meet_fd(Call::read, fd)) {
    if (!f->short_count) return failed(f);
    // A short count of 0 asks for no bytes, and the 0 that comes back looks to the caller like the
    // end of the file.
    wanted = std::min(wanted, *f->short_count);
  }
  // Applied after the short count, so the smaller of the two wins. With 10 left, a read of 16 gets
  // at most 10, and once those are used the next read fails; a read of no bytes still goes
  // through.
  if (read_budget >= 0) {
    if (read_budget == 0 && wanted > 0) return Outcome<size_t>::failure(EACCES);
    wanted = std::min<size_t>(wanted, static_cast<size_t>(read_budget));
  }
  Outcome<size_t> got = real_->read(fd, into.first(wanted));
  // Charges what was really read, not what was asked for, so a read near the end of the file costs
  // only its bytes.
  if (got.ok() && read_budget >= 0) read_budget -= static_cast<int64_t>(*got);
  return got;
}

Outcome<size_t> FaultyHost::read_at(int fd, std::span<uint8_t> into, int64_t offset) {
  if (const Fault* f = meet_fd(Call::read, fd)) {
    if (!f->short_count) return failed(f);
    // Trims the end of the span, so the bytes that are moved still begin at offset.
    into = into.first(std::min(into.size(), *f->short_count));
  }
  return real_->read_at(fd, into, offset);
}

Outcome<size_t> FaultyHost::write(int fd, std::span<const uint8_t> from) {
  size_t wanted = from.size();
  if (const Fault* f = meet_fd(Call::write, fd)) {
    if (!f->short_count) return failed(f);
    wanted = std::min(wanted, *f->short_count);
  }
  // With 10 left, a write of 16 stores at most 10 and reports that count; when the budget has
  // reached 0, the next one fails with ENOSPC. A loop such as write_all therefore sees the short
  // count first and the error after it.
  if (write_budget >= 0) {
    if (write_budget == 0 && wanted > 0) return Outcome<size_t>::failure(ENOSPC);
    wanted = std::min<size_t>(wanted, static_cast<size_t>(write_budget));
  }
  Outcome<size_t> put = real_->write(fd, from.first(wanted));
  if (put.ok() && write_budget >= 0) write_budget -= static_cast<int64_t>(*put);
  return put;
}

Outcome<size_t> FaultyHost::write_at(int fd, std::span<const uint8_t> from, int64_t offset) {
  if (const Fault* f = meet_fd(Call::write, fd)) {
    if (!f->short_count) return failed(f);
    from = from.first(std::min(from.size(), *f->short_count));
  }
  return real_->write_at(fd, from, offset);
}

Outcome<int64_t> FaultyHost::seek(int fd, int64_t offset, Whence whence) {
  if (const Fault* f = meet_fd(Call::seek, fd)) return failed(f);
  return real_->seek(fd, offset, whence);
}

Outcome<size_t> FaultyHost::copy_range(int from, int to, size_t length) {
  // Either file's name can meet the fault, and a short count caps the copy before the budgets do.
  if (const Fault* f = meet(Call::copy_range, path_of(from), path_of(to))) {
    if (!f->short_count) return failed(f);
    length = std::min(length, *f->short_count);
  }
  // The bytes count against both budgets, as a read and a write would.
  if (read_budget >= 0) {
    if (read_budget == 0 && length > 0) return Outcome<size_t>::failure(EACCES);
    length = std::min<size_t>(length, static_cast<size_t>(read_budget));
  }
  // The read budget has been applied already, so with both at 0 the error is EACCES. With 100 to
  // read, 30 to write and a length of 64, the length stays 64, then falls to 30; a full copy
  // leaves 70 and 0.
  if (write_budget >= 0) {
    if (write_budget == 0 && length > 0) return Outcome<size_t>::failure(ENOSPC);
    length = std::min<size_t>(length, static_cast<size_t>(write_budget));
  }
  Outcome<size_t> copied = real_->copy_range(from, to, length);
  if (copied.ok()) {
    if (read_budget >= 0) read_budget -= static_cast<int64_t>(*copied);
    if (write_budget >= 0) write_budget -= static_cast<int64_t>(*copied);
  }
  return copied;
}

Outcome<FileInfo> FaultyHost::info(int fd) {
  if (const Fault* f = meet_fd(Call::info, fd)) return failed(f);
  return real_->info(fd);
}

Outcome<FileInfo> FaultyHost::info(const std::string& path) {
  if (const Fault* f = meet(Call::info, path)) return failed(f);
  return real_->info(path);
}

Outcome<FileInfo> FaultyHost::link_info(const std::string& path) {
  if (const Fault* f = meet(Call::info, path)) return failed(f);
  return real_->link_info(path);
}

Outcome<Time> FaultyHost::modified_time(int fd) {
  // Answers before meet, so while the switch is on these calls are not logged and do not advance
  // any fault's count.
  if (stamps_unreadable) return Outcome<Time>::failure(EACCES);
  if (const Fault* f = meet_fd(Call::modified_time, fd)) return failed(f);
  return real_->modified_time(fd);
}

Status FaultyHost::set_modified_time(int fd, Time time) {
  if (const Fault* f = meet_fd(Call::set_modified_time, fd)) return failed(f);
  return real_->set_modified_time(fd, time);
}

Status FaultyHost::set_mode(int fd, uint32_t mode) {
  if (const Fault* f = meet_fd(Call::set_mode, fd)) return failed(f);
  return real_->set_mode(fd, mode);
}

Status FaultyHost::set_mode(const std::string& path, uint32_t mode) {
  if (const Fault* f = meet(Call::set_mode, path)) return failed(f);
  return real_->set_mode(path, mode);
}

Status FaultyHost::set_blocking(int fd, bool blocking) {
  if (const Fault* f = meet_fd(Call::set_blocking, fd)) return failed(f);
  return real_->set_blocking(fd, blocking);
}

// Leaves write_budget alone: shortening a file gives no bytes back.
Status FaultyHost::truncate(int fd, int64_t length) {
  if (const Fault* f = meet_fd(Call::truncate, fd)) return failed(f);
  return real_->truncate(fd, length);
}

Status FaultyHost::allocate(int fd, int64_t offset, int64_t length) {
  if (const Fault* f = meet_fd(Call::allocate, fd)) return failed(f);
  // Space taken counts against the budget as written bytes do.
  if (write_budget >= 0) {
    // All or nothing, unlike a write: with 100 left, a request for 150 fails and the 100 remain.
    if (write_budget < length) return Status::failure(ENOSPC);
    write_budget -= length;
  }
  return real_->allocate(fd, offset, length);
}

Status FaultyHost::sync(int fd) {
  if (const Fault* f = meet_fd(Call::sync, fd)) return failed(f);
  return real_->sync(fd);
}

Status FaultyHost::start_write_back(int fd, int64_t offset, int64_t length) {
  if (const Fault* f = meet_fd(Call::write_back, fd)) return failed(f);
  return real_->start_write_back(fd, offset, length);
}

// Shares its kind with start_write_back, so for one start followed by one wait on a file, nth 2
// fails the wait.
Status FaultyHost::wait_write_back(int fd, int64_t offset, int64_t length) {
  if (const Fault* f = meet_fd(Call::write_back, fd)) return failed(f);
  return real_->wait_write_back(fd, offset, length);
}

Status FaultyHost::drop_cached(int fd, int64_t offset, int64_t length) {
  if (const Fault* f = meet_fd(Call::drop_cached, fd)) return failed(f);
  return real_->drop_cached(fd, offset, length);
}

Status FaultyHost::read_sequentially(int fd) {
  if (const Fault* f = meet_fd(Call::read_sequentially, fd)) return failed(f);
  return real_->read_sequentially(fd);
}

Status FaultyHost::sync_directory(const std::string& path) {
  if (const Fault* f = meet(Call::sync_directory, path)) return failed(f);
  return real_->sync_directory(path);
}

Status FaultyHost::lock(int fd, bool exclusive) {
  if (const Fault* f = meet_fd(Call::lock, fd)) return failed(f);
  return real_->lock(fd, exclusive);
}

Outcome<bool> FaultyHost::locked_by_other(int fd, bool exclusive) {
  if (const Fault* f = meet_fd(Call::lock, fd)) return failed(f);
  return real_->locked_by_other(fd, exclusive);
}

Status FaultyHost::link(const std::string& from, const std::string& to) {
  if (const Fault* f = meet(Call::link, from, to)) return failed(f);
  return real_->link(from, to);
}

// A faulted rename never reaches the real host, so both names stay as they were. After a real one,
// open descriptors keep the name they were opened by, and faults on them must use the old name.
Status FaultyHost::rename(const std::string& from, const std::string& to) {
  if (const Fault* f = meet(Call::rename, from, to)) return failed(f);
  return real_->rename(from, to);
}

Status FaultyHost::rename_no_replace(const std::string& from, const std::string& to) {
  if (const Fault* f = meet(Call::rename, from, to)) return failed(f);
  return real_->rename_no_replace(from, to);
}

// An open descriptor of the file keeps its entry in paths_, so calls on it can still be matched by
// name.
Status FaultyHost::unlink(const std::string& path) {
  if (const Fault* f = meet(Call::unlink, path)) return failed(f);
  return real_->unlink(path);
}

Outcome<std::string> FaultyHost::real_path(const std::string& path) {
  if (const Fault* f = meet(Call::real_path, path)) return failed(f);
  return real_->real_path(path);
}

Outcome<std::string> FaultyHost::read_link(const std::string& path) {
  if (const Fault* f = meet(Call::read_link, path)) return failed(f);
  return real_->read_link(path);
}

bool FaultyHost::can_execute(const std::string& path) { return real_->can_execute(path); }

Outcome<FileSystemInfo> FaultyHost::file_system(int fd) {
  if (const Fault* f = meet_fd(Call::file_system, fd)) return failed(f);
  Outcome<FileSystemInfo> out = real_->file_system(fd);
  // Only the type is replaced; the free space stays the real one. A failed call is passed on as it
  // is.
  if (out.ok() && file_system_type != 0) out->type = file_system_type;
  return out;
}

Outcome<FileSystemInfo> FaultyHost::file_system(const std::string& path) {
  if (const Fault* f = meet(Call::file_system, path)) return failed(f);
  Outcome<FileSystemInfo> out = real_->file_system(path);
  if (out.ok() && file_system_type != 0) out->type = file_system_type;
  return out;
}

Outcome<std::vector<DirEntry>> FaultyHost::list(const std::string& directory) {
  if (const Fault* f = meet(Call::list, directory)) return failed(f);
  return real_->list(directory);
}

Status FaultyHost::make_directory(const std::string& path, uint32_t mode) {
  if (const Fault* f = meet(Call::make_directory, path)) return failed(f);
  return real_->make_directory(path, mode);
}

Status FaultyHost::remove_directory(const std::string& path) {
  if (const Fault* f = meet(Call::remove_directory, path)) return failed(f);
  return real_->remove_directory(path);
}

Outcome<int> FaultyHost::open_watch() {
  // There is no path to name and none is noted for the new descriptor, so a watch fault with a
  // path can match add_watch but not this call.
  if (const Fault* f = meet(Call::watch, {})) return failed(f);
  return real_->open_watch();
}
Outcome<int> FaultyHost::add_watch(int watch_fd, const std::string& directory, bool departures) {
  if (const Fault* f = meet(Call::watch, directory)) return failed(f);
  return real_->add_watch(watch_fd, directory, departures);
}
Status FaultyHost::remove_watch(int watch_fd, int watch) { return real_->remove_watch(watch_fd, watch); }
Outcome<std::vector<WatchEvent>> FaultyHost::take_watch_events(int watch_fd) {
  if (const Fault* f = meet(Call::watch, path_of(watch_fd))) return failed(f);
  Outcome<std::vector<WatchEvent>> out = real_->take_watch_events(watch_fd);
  // The events are taken from the real host before they are dropped, so they do not turn up later
  // when the switch goes off.
  if (out.ok() && watch_events_dropped) out->clear();
  return out;
}

Outcome<int> FaultyHost::spawn(const SpawnSpec& spec) {
  // Only the program's path is matched and logged, not its arguments.
  if (const Fault* f = meet(Call::spawn, spec.program)) return failed(f);
  return real_->spawn(spec);
}

Outcome<ChildState> FaultyHost::wait(int pid, bool block, bool stopped) { return real_->wait(pid, block, stopped); }
Status FaultyHost::signal(int pid, Signal signal) { return real_->signal(pid, signal); }
Status FaultyHost::signal_group(int group, Signal signal) { return real_->signal_group(group, signal); }
bool FaultyHost::leads_group(int pid) { return real_->leads_group(pid); }
Outcome<int> FaultyHost::watch_process(int pid) { return real_->watch_process(pid); }
int FaultyHost::process_id() { return real_->process_id(); }
int FaultyHost::parent_process_id() { return real_->parent_process_id(); }
uint32_t FaultyHost::user_id() { return real_->user_id(); }
Outcome<std::string> FaultyHost::executable_of(int pid) { return real_->executable_of(pid); }
Outcome<int> FaultyHost::parent_of(int pid) { return real_->parent_of(pid); }

Outcome<Pipe> FaultyHost::make_pipe(bool nonblocking) {
  // The two ends get no entry in paths_, so faults on reading or writing them must leave the path
  // empty.
  if (const Fault* f = meet(Call::make_pipe, {})) return failed(f);
  return real_->make_pipe(nonblocking);
}

Outcome<Pty> FaultyHost::open_pty(TerminalSize size) {
  if (const Fault* f = meet(Call::open_pty, {})) return failed(f);
  return real_->open_pty(size);
}

int FaultyHost::poll(std::span<PollItem> items, int timeout_ms) {
  // A fault here acts as a timeout that comes at once: error and short_count are not looked at,
  // and timeout_ms is not waited for. The flags are reset because items may still hold the
  // findings of an earlier poll. A fault with an action still ends in the real poll.
  if (meet(Call::poll, {})) {
    for (PollItem& item : items) item.readable = item.hung_up = false;
    return 0;
  }
  return real_->poll(items, timeout_ms);
}
bool FaultyHost::is_terminal(int fd) { return real_->is_terminal(fd); }
std::optional<TerminalSize> FaultyHost::terminal_size(int fd) { return real_->terminal_size(fd); }
Time FaultyHost::real_time() { return real_->real_time(); }
int64_t FaultyHost::monotonic_ms() { return real_->monotonic_ms(); }
void FaultyHost::sleep_ms(int64_t ms) { real_->sleep_ms(ms); }
LocalTime FaultyHost::local_time(int64_t seconds) { return real_->local_time(seconds); }
int64_t FaultyHost::seconds_of(const LocalTime& time) { return real_->seconds_of(time); }
std::vector<std::string> FaultyHost::environment() { return real_->environment(); }
std::string FaultyHost::working_directory() { return real_->working_directory(); }
std::string FaultyHost::executable_path() { return real_->executable_path(); }

}  // namespace dos::host
