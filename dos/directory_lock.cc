#include "dos/directory_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace dos {
namespace {

int pid_written_in(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  return n > 0 ? std::atoi(text) : 0;
}

}  // namespace

DirectoryLock lock_directory(FileSystem& files, std::string_view path) {
  DirectoryLock out;
  Result<HostPath> host = files.drives().resolve(path);
  if (!host.ok()) {
    out.error = host.error();
    return out;
  }
  out.host_path = host->path;
  // Close-on-exec: a child that kept the descriptor would keep the lock
  // after we are gone.
  const int fd = ::open(host->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    out.error = error_from_errno(errno, true);
    return out;
  }
  out.file = File(fd, &files.faults());
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    const int why = errno;
    if (why == EAGAIN || why == EACCES) {
      out.state = DirectoryLock::State::taken;
      out.owner_pid = pid_written_in(fd);
    } else {
      out.state = DirectoryLock::State::unsupported;
      out.error = error_from_errno(why);
    }
    out.file.close();
    return out;
  }
  const std::string pid = std::to_string(::getpid()) + "\r\n";
  const bool named = ::ftruncate(fd, 0) == 0 &&
                     ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
  (void)named;  // without it only the holder's name is missing; the lock holds
  out.state = DirectoryLock::State::held;
  return out;
}

}  // namespace dos
