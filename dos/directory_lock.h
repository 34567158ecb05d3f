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
};

// Takes the lock on the file `path` (created when missing), writing our
// process id into it for the next one to name.
DirectoryLock lock_directory(FileSystem& files, std::string_view path);

}  // namespace dos
