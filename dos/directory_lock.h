// The lock that keeps a second program off a directory: an exclusive
// open-file-description lock on a file in it. The kernel drops it when the
// process ends, however it ends (kill -9 too), and it holds for every name
// that reaches the directory, since it is the file's, not the name's.
#pragma once

#include <string>
#include <string_view>

#include "dos/error.h"
#include "dos/file.h"
#include "dos/file_system.h"

namespace dos {

struct DirectoryLock {
  enum class State {
    held,         // ours while `file` stays open
    taken,        // another process holds it; `owner_pid` as it wrote it (0: unknown)
    unsupported,  // the host file system takes no locks (a share without them)
    failed,       // the lock file could not be opened (`error`)
  };
  State state = State::failed;
  File file;
  int owner_pid = 0;
  Error error = Error::none;
  std::string host_path;  // of the lock file
  // The lock file held (its device and inode), while held.
  uint64_t device = 0;
  uint64_t inode = 0;
};

// Takes the lock on the file `path` (created when missing), writing our
// process id into it for the next one to name.
DirectoryLock lock_directory(FileSystem& files, std::string_view path);

// Whether a held lock still guards its directory: the file of its name
// there is the one held, not deleted, renamed away or replaced, and the
// directory not replaced. One look at the name, cheap enough for every
// poll.
bool still_guards(host::Host& host, const DirectoryLock& lock);

}  // namespace dos
