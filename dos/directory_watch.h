// Tells when something may have arrived in one host directory: a name
// created or moved in, or a file written and closed. Built on inotify; a
// directory whose changes come from another machine (a network share) gives
// no events, so callers keep their timed polls and take this as a wake-up.
#pragma once

#include <sys/types.h>

#include <string>

namespace dos {

class DirectoryWatch {
 public:
  DirectoryWatch();
  ~DirectoryWatch();
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // Watches `host_dir` from now on: a new watch when it is another
  // directory than the one watched, or the same name re-created, or the
  // watched one went away. True when a new watch was set up, since what
  // happened before it was not seen. An empty name, or one that cannot be
  // watched, leaves no watch.
  bool follow(const std::string& host_dir);

  // Readable when a change is waiting; -1 while nothing is watched.
  int fd() const { return watch_ >= 0 ? fd_ : -1; }

  // Takes the waiting events; true when there were any.
  bool take_changes();

 private:
  void stop();

  int fd_ = -1;
  int watch_ = -1;     // -1: nothing watched
  bool gone_ = false;  // the watched directory was removed or renamed
  std::string dir_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace dos
