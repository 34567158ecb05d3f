#include "dos/directory_lock.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <span>
#include <string>

namespace dos {
namespace {

int pid_written_in(host::Host& host, int fd) {
  std::array<uint8_t, 32> text{};
  host::Outcome<size_t> n = host.read_at(fd, std::span(text).first(text.size() - 1), 0);
  return n.ok() && *n > 0 ? std::atoi(reinterpret_cast<const char*>(text.data())) : 0;
}

}  // namespace

DirectoryLock lock_directory(FileSystem& files, std::string_view path) {
  DirectoryLock out;
  Result<HostPath> resolved = files.drives().resolve(path);
  if (!resolved.ok()) {
    out.error = resolved.error();
    return out;
  }
  out.host_path = resolved->path;
  host::Host& host = files.host();
  // Close-on-exec (every host descriptor is): a child that kept it would
  // keep the lock after we are gone.
  host::Outcome<int> fd = host.open(resolved->path, host::OpenFlags{.access = host::Access::read_write,
                                                                    .create = true, .no_follow = true, .mode = 0644});
  if (!fd.ok()) {
    out.error = error_from_errno(fd.error(), true);
    return out;
  }
  out.file = File(*fd, host);
  if (host::Status locked = host.lock(*fd, true); !locked.ok()) {
    const int why = locked.error();
    if (why == EAGAIN || why == EACCES) {
      out.state = DirectoryLock::State::taken;
      out.owner_pid = pid_written_in(host, *fd);
    } else {
      out.state = DirectoryLock::State::unsupported;
      out.error = error_from_errno(why);
    }
    out.file.close();
    return out;
  }
  const std::string pid = std::to_string(host.process_id()) + "\r\n";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(pid.data()), pid.size());
  // Without the number only the holder's name is missing; the lock holds.
  if (host.truncate(*fd, 0).ok()) (void)host.write_at(*fd, bytes, 0);
  if (host::Outcome<host::FileInfo> info = host.info(*fd); info.ok()) {
    out.device = info->device;
    out.inode = info->inode;
  }
  out.state = DirectoryLock::State::held;
  return out;
}

bool still_guards(host::Host& host, const DirectoryLock& lock) {
  if (lock.state != DirectoryLock::State::held) return false;
  host::Outcome<host::FileInfo> there = host.link_info(lock.host_path);
  return there.ok() && there->device == lock.device && there->inode == lock.inode;
}

}  // namespace dos
