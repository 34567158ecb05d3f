// PosixHost: directories.
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "dos/host/posix_host.h"

namespace dos::host {
namespace {

// Lists, makes and removes directories, and follows changes in them through inotify. A caller gets
// a descriptor from open_watch, registers a directory with add_watch, then collects events with
// take_watch_events; the number add_watch returns ties an event to its directory. The descriptor
// is non-blocking, and take_watch_events relies on that to empty the queue and return. Failures
// carry the errno value.
FileType type_of(unsigned char d_type) {
  switch (d_type) {
    case DT_REG: return FileType::regular;
    case DT_DIR: return FileType::directory;
    case DT_LNK: return FileType::symlink;
    case DT_FIFO: return FileType::fifo;
    case DT_SOCK: return FileType::socket;
    case DT_CHR: return FileType::character_device;
    case DT_BLK: return FileType::block_device;
    // Some file systems give no type in the entry, so unknown can mean "not told"; link_info then
    // has the answer.
    default: return FileType::unknown;
  }
}

}  // namespace

Outcome<std::vector<DirEntry>> PosixHost::list(const std::string& directory) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(directory.empty() ? "/" : directory.c_str()), ::closedir);
  if (!d) return Outcome<std::vector<DirEntry>>::failure(errno);
  std::vector<DirEntry> out;
  // readdir returns null both at the end and on failure; clearing errno first is what tells the
  // two apart.
  errno = 0;
  while (const dirent* e = ::readdir(d.get())) out.push_back({e->d_name, type_of(e->d_type)});
  if (errno != 0) return Outcome<std::vector<DirEntry>>::failure(errno);
  return out;
}

Status PosixHost::make_directory(const std::string& path, uint32_t mode) {
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) return Status::failure(errno);
  return {};
}

Status PosixHost::remove_directory(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) return Status::failure(errno);
  return {};
}

Outcome<int> PosixHost::open_watch() {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return Outcome<int>::failure(errno);
  return fd;
}

namespace {

constexpr uint32_t kArrivals = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t kDepartures = IN_DELETE | IN_MOVED_FROM;
constexpr uint32_t kGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

}  // namespace

// Adding a directory that this descriptor already watches returns the same number and replaces its
// mask, so the latest value of departures wins.
Outcome<int> PosixHost::add_watch(int watch_fd, const std::string& directory, bool departures) {
  uint32_t mask = kArrivals | IN_CLOSE_WRITE | kGone | IN_ONLYDIR;
  if (departures) mask |= kDepartures;
  const int watch = ::inotify_add_watch(watch_fd, directory.empty() ? "/" : directory.c_str(), mask);
  if (watch < 0) return Outcome<int>::failure(errno);
  return watch;
}

// The kernel answers a removal with IN_IGNORED, so a gone event for this watch still follows.
Status PosixHost::remove_watch(int watch_fd, int watch) {
  if (::inotify_rm_watch(watch_fd, watch) != 0) return Status::failure(errno);
  return {};
}

Outcome<std::vector<WatchEvent>> PosixHost::take_watch_events(int watch_fd) {
  std::vector<WatchEvent> out;
  // The kernel writes whole records here, and they are read in place, hence the alignment.
  alignas(inotify_event) std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(watch_fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno != EAGAIN) return Outcome<std::vector<WatchEvent>>::failure(errno);
    // EAGAIN means the queue is empty: the normal way out.
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      WatchEvent e;
      e.watch = event->wd;
      // The name is padded with nulls and len counts the padding, so it is taken as a C string.
      if (event->len > 0) e.name = event->name;
      // Overflow comes first because it belongs to no watch: its wd is -1. Arrivals match no
      // branch and keep the kind a WatchEvent starts with.
      if (event->mask & IN_Q_OVERFLOW) {
        e.kind = WatchEvent::Kind::overflow;
      } else if (event->mask & kGone) {
        e.kind = WatchEvent::Kind::gone;
      } else if (event->mask & kDepartures) {
        e.kind = WatchEvent::Kind::left;
      } else if (event->mask & IN_CLOSE_WRITE) {
        e.kind = WatchEvent::Kind::written;
      }
      out.push_back(std::move(e));
      // A 16-byte header with len 16 moves on by 32.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return out;
}

}  // namespace dos::host
