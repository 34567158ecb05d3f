// Tells when something may have arrived in one host directory: a name
// created or moved in, or a file written and closed. A directory whose
// changes come from another machine (a network share) gives no events, so
// callers keep their timed polls and take this as a wake-up.
#pragma once

#include <cstdint>
#include <string>

#include "dos/host/host.h"

namespace dos {

class DirectoryWatch {
 public:
  explicit DirectoryWatch(host::Host& host);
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

  host::Host& host_;
  int fd_ = -1;
  int watch_ = -1;     // -1: nothing watched
  bool gone_ = false;  // the watched directory was removed or renamed
  std::string dir_;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

}  // namespace dos
