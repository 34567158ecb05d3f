#include "dos/directory_watch.h"

namespace dos {

DirectoryWatch::DirectoryWatch(host::Host& host) : host_(host) {
  if (host::Outcome<int> fd = host_.open_watch(); fd.ok()) fd_ = *fd;
}

DirectoryWatch::~DirectoryWatch() {
  if (fd_ >= 0) (void)host_.close(fd_);
}

void DirectoryWatch::stop() {
  // One the kernel already dropped is refused; that is all right.
  if (watch_ >= 0) (void)host_.remove_watch(fd_, watch_);
  watch_ = -1;
  gone_ = false;
  dir_.clear();
}

bool DirectoryWatch::follow(const std::string& host_dir) {
  if (fd_ < 0) return false;
  host::Outcome<host::FileInfo> info = host_dir.empty() ? host::Outcome<host::FileInfo>::failure(2) : host_.info(host_dir);
  const bool exists = info.ok() && info->is_directory();
  if (watch_ >= 0 && !gone_ && exists && host_dir == dir_ && info->device == device_ && info->inode == inode_)
    return false;
  stop();
  if (!exists) return false;
  host::Outcome<int> watch = host_.add_watch(fd_, host_dir, false);
  if (!watch.ok()) return false;
  // Events of an earlier watch say nothing about this one.
  take_changes();
  watch_ = *watch;
  dir_ = host_dir;
  device_ = info->device;
  inode_ = info->inode;
  return true;
}

bool DirectoryWatch::take_changes() {
  if (fd_ < 0) return false;
  host::Outcome<std::vector<host::WatchEvent>> events = host_.take_watch_events(fd_);
  if (!events.ok()) return false;
  bool any = false;
  for (const host::WatchEvent& e : *events) {
    // A full queue may have held anything.
    if (e.kind == host::WatchEvent::Kind::overflow || (watch_ >= 0 && e.watch == watch_)) {
      any = true;
      if (e.kind == host::WatchEvent::Kind::gone) gone_ = true;  // followed anew at the next look
    }
  }
  return any;
}

}  // namespace dos
