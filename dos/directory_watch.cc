#include "dos/directory_watch.h"

namespace dos {

DirectoryWatch::DirectoryWatch(host::Host& host, bool departures) : host_(host), departures_(departures) {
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
  host::Outcome<int> watch = host_.add_watch(fd_, host_dir, departures_);
  if (!watch.ok()) return false;
  // Events of an earlier watch say nothing about this one.
  take_changes();
  watch_ = *watch;
  dir_ = host_dir;
  device_ = info->device;
  inode_ = info->inode;
  return true;
}

DirectoryWatch::Changes DirectoryWatch::take_changes() {
  Changes out;
  if (fd_ < 0) return out;
  host::Outcome<std::vector<host::WatchEvent>> events = host_.take_watch_events(fd_);
  if (!events.ok()) return out;
  for (host::WatchEvent& e : *events) {
    if (e.kind == host::WatchEvent::Kind::overflow) {
      out.lost = true;  // a full queue may have held anything
    } else if (watch_ >= 0 && e.watch == watch_) {
      if (e.kind == host::WatchEvent::Kind::gone) {
        gone_ = true;  // followed anew at the next look
        out.lost = true;
      } else if (!e.name.empty()) {
        out.events.push_back(std::move(e));
      }
    }
  }
  return out;
}

}  // namespace dos
