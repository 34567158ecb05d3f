// Tells what changed in one host directory: names created or moved in,
// files written and closed, and, when asked for, names removed or moved
// out. A directory whose changes come from another machine (a network
// share) gives no events for them, so callers keep their timed polls and
// take this as a wake-up there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/host/host.h"

namespace dos {

class DirectoryWatch {
 public:
  // With `departures`, names leaving the directory are told too.
  explicit DirectoryWatch(host::Host& host, bool departures = false);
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
  // Whether a watch is in place and its directory still there.
  bool watching() const { return watch_ >= 0 && !gone_; }

  struct Changes {
    // The watched directory's named events, in the order they happened.
    std::vector<host::WatchEvent> events;
    // Events were lost (the queue overflowed) or the directory itself
    // went: anything may have happened.
    bool lost = false;
    bool any() const { return lost || !events.empty(); }
  };
  // Takes the waiting events.
  Changes take_changes();

 private:
  void stop();

  host::Host& host_;
  bool departures_ = false;
  int fd_ = -1;
  int watch_ = -1;     // -1: nothing watched
  bool gone_ = false;  // the watched directory was removed or renamed
  std::string dir_;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

}  // namespace dos
