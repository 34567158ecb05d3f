#include "dos/directory_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace dos {
namespace {

// What can bring a new file; deletions and writes still in progress cannot.
constexpr uint32_t kArrivals = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE;
// The directory itself removed or renamed: the watch no longer names it.
constexpr uint32_t kGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

}  // namespace

DirectoryWatch::DirectoryWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

DirectoryWatch::~DirectoryWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void DirectoryWatch::stop() {
  // One the kernel already dropped is refused; that is all right.
  if (watch_ >= 0) ::inotify_rm_watch(fd_, watch_);
  watch_ = -1;
  gone_ = false;
  dir_.clear();
}

bool DirectoryWatch::follow(const std::string& host_dir) {
  if (fd_ < 0) return false;
  struct stat st {};
  const bool exists = !host_dir.empty() && ::stat(host_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (watch_ >= 0 && !gone_ && exists && host_dir == dir_ && st.st_dev == device_ && st.st_ino == inode_) return false;
  stop();
  if (!exists) return false;
  const int watch = ::inotify_add_watch(fd_, host_dir.c_str(), kArrivals | kGone | IN_ONLYDIR);
  if (watch < 0) return false;
  // Events of an earlier watch say nothing about this one.
  take_changes();
  watch_ = watch;
  dir_ = host_dir;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return true;
}

bool DirectoryWatch::take_changes() {
  if (fd_ < 0) return false;
  bool any = false;
  alignas(inotify_event) std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      // A full queue (IN_Q_OVERFLOW, watch -1) may have held anything.
      if ((watch_ >= 0 && event->wd == watch_) || event->wd == -1) {
        any = true;
        if (event->mask & kGone) gone_ = true;  // followed anew at the next look
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return any;
}

}  // namespace dos
