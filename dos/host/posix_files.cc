// PosixHost: files, names and file systems.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/host/posix_host.h"

namespace dos::host {
namespace {

// Carries out file, name and file system operations as thin wrappers over Linux system calls,
// keeping no state between them. A failure comes back as an errno number inside a Status or
// Outcome, so errno has to be read before another call can change it; from_rc does this for calls
// that return exactly 0 on success. Reads and writes go through transfer, which repeats calls
// broken off by a signal, and stat results go through info_of. Descriptors handed out are closed
// on exec and belong to the caller.
Status from_rc(int rc) { return rc == 0 ? Status() : Status::failure(errno); }

FileType type_of(mode_t mode) {
  if (S_ISREG(mode)) return FileType::regular;
  if (S_ISDIR(mode)) return FileType::directory;
  if (S_ISLNK(mode)) return FileType::symlink;
  if (S_ISFIFO(mode)) return FileType::fifo;
  if (S_ISSOCK(mode)) return FileType::socket;
  if (S_ISCHR(mode)) return FileType::character_device;
  if (S_ISBLK(mode)) return FileType::block_device;
  return FileType::unknown;
}

// The type and the permission bits are split: st_mode 0100644 becomes a regular file with mode
// 0644. The mask 07777 also keeps set-user-ID, set-group-ID and sticky. The name store finds a
// record by device and inode and matches it by both stamps, so the nanoseconds must survive here.
FileInfo info_of(const struct stat& st) {
  FileInfo out;
  out.type = type_of(st.st_mode);
  out.mode = static_cast<uint32_t>(st.st_mode & 07777);
  out.size = static_cast<int64_t>(st.st_size);
  out.device = static_cast<uint64_t>(st.st_dev);
  out.device_major = major(st.st_dev);
  out.device_minor = minor(st.st_dev);
  out.inode = static_cast<uint64_t>(st.st_ino);
  out.links = static_cast<uint64_t>(st.st_nlink);
  out.owner = static_cast<uint32_t>(st.st_uid);
  out.modified = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  out.changed = {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  return out;
}

// Any access other than read or write opens for both.
int open_flags(OpenFlags flags) {
  int out = O_CLOEXEC;
  out |= flags.access == Access::read ? O_RDONLY : flags.access == Access::write ? O_WRONLY : O_RDWR;
  if (flags.create) out |= O_CREAT;
  // O_EXCL is passed only along with O_CREAT, since without it the flag's effect is undefined in
  // general.
  if (flags.create && flags.exclusive) out |= O_EXCL;
  if (flags.truncate) out |= O_TRUNC;
  if (flags.append) out |= O_APPEND;
  if (flags.nonblocking) out |= O_NONBLOCK;
  if (flags.no_follow) out |= O_NOFOLLOW;
  if (flags.directory) out |= O_DIRECTORY;
  return out;
}

// A count below the length asked for is a success and is passed on, as is 0 at the end of a file,
// so a caller that needs everything must loop, as NameStore::load does. EAGAIN from a nonblocking
// descriptor is returned as a failure rather than retried.
template <typename Call>
Outcome<size_t> transfer(Call call) {
  for (;;) {
    const ssize_t n = call();
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return Outcome<size_t>::failure(errno);
  }
}

}  // namespace

Outcome<int> PosixHost::open(const std::string& path, OpenFlags flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), open_flags(flags), static_cast<mode_t>(flags.mode));
    if (fd >= 0) return fd;
    if (errno != EINTR) return Outcome<int>::failure(errno);
  }
}

// O_EXCL is left out because it would forbid giving the file a name later through link_unnamed.
// Until then the file vanishes when its last descriptor closes.
Outcome<int> PosixHost::open_unnamed(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return Outcome<int>::failure(errno);
  return fd;
}

Status PosixHost::link_unnamed(int fd, const std::string& path) {
  // Through /proc, which needs no privilege; AT_EMPTY_PATH where /proc is
  // missing (it needs CAP_DAC_READ_SEARCH).
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is a symbolic link, so without AT_SYMLINK_FOLLOW the call would try to link
  // that entry instead of the open file.
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
  const int first = errno;
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return {};
  // An existing `path` is the answer callers can act on, so EEXIST from the first try wins over
  // whatever the second try reports, such as a missing privilege.
  return Status::failure(first == EEXIST ? EEXIST : errno);
}

Outcome<std::pair<int, std::string>> PosixHost::open_unique(const std::string& prefix) {
  std::string path = prefix + "XXXXXX";
  // mkostemp writes the chosen name over the six X's, so `path` must be a writable copy and holds
  // the real name afterwards. The file is created with mode 0600, which passes the name store's
  // test that nobody else may write (0600 & 022 is 0).
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return Outcome<std::pair<int, std::string>>::failure(errno);
  return std::pair{fd, std::move(path)};
}

// Not repeated on EINTR: Linux has already released the number by then, and a second close could
// hit a descriptor another thread has just been given.
Status PosixHost::close(int fd) { return from_rc(::close(fd)); }

Outcome<int> PosixHost::duplicate(int fd) {
  // The copy shares its file offset, status flags and locks with `fd`. A plain dup would leave it
  // open across exec.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return Outcome<int>::failure(errno);
  return copy;
}

Outcome<size_t> PosixHost::read(int fd, std::span<uint8_t> into) {
  return transfer([&] { return ::read(fd, into.data(), into.size()); });
}

Outcome<size_t> PosixHost::read_at(int fd, std::span<uint8_t> into, int64_t offset) {
  return transfer([&] { return ::pread(fd, into.data(), into.size(), static_cast<off_t>(offset)); });
}

Outcome<size_t> PosixHost::write(int fd, std::span<const uint8_t> from) {
  return transfer([&] { return ::write(fd, from.data(), from.size()); });
}

Outcome<size_t> PosixHost::write_at(int fd, std::span<const uint8_t> from, int64_t offset) {
  // On Linux a descriptor opened with O_APPEND writes at the end of the file whatever `offset`
  // says.
  return transfer([&] { return ::pwrite(fd, from.data(), from.size(), static_cast<off_t>(offset)); });
}

Outcome<int64_t> PosixHost::seek(int fd, int64_t offset, Whence whence) {
  const int how = whence == Whence::begin ? SEEK_SET : whence == Whence::current ? SEEK_CUR : SEEK_END;
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), how);
  if (at < 0) return Outcome<int64_t>::failure(errno);
  return static_cast<int64_t>(at);
}

Outcome<size_t> PosixHost::copy_range(int from, int to, size_t length) {
  // The null offsets make both descriptors' own positions be used and moved on, so repeated calls
  // continue where the last one stopped. 0 means the source is at its end.
  return transfer([&] { return ::copy_file_range(from, nullptr, to, nullptr, length, 0); });
}

Outcome<FileInfo> PosixHost::info(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Outcome<FileInfo>::failure(errno);
  return info_of(st);
}

Outcome<FileInfo> PosixHost::info(const std::string& path) {
  struct stat st {};
  if (::stat(path.empty() ? "/" : path.c_str(), &st) != 0) return Outcome<FileInfo>::failure(errno);
  return info_of(st);
}

// Describes a symbolic link itself, not its target, so NameStore::open turns down a store path
// whose last part is a link. An empty path means the root.
Outcome<FileInfo> PosixHost::link_info(const std::string& path) {
  struct stat st {};
  if (::lstat(path.empty() ? "/" : path.c_str(), &st) != 0) return Outcome<FileInfo>::failure(errno);
  return info_of(st);
}

Outcome<Time> PosixHost::modified_time(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Outcome<Time>::failure(errno);
  return Time{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

Status PosixHost::set_modified_time(int fd, Time time) {
  // The first entry is the access time, which stays as it is.
  const timespec times[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(time.seconds), static_cast<long>(time.nanoseconds)}};
  return from_rc(::futimens(fd, times));
}

Status PosixHost::set_mode(int fd, uint32_t mode) { return from_rc(::fchmod(fd, static_cast<mode_t>(mode))); }

Status PosixHost::set_mode(const std::string& path, uint32_t mode) {
  return from_rc(::chmod(path.c_str(), static_cast<mode_t>(mode)));
}

Status PosixHost::set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return Status::failure(errno);
  // F_SETFL replaces the status flags as a set, so the current ones are read first and only
  // O_NONBLOCK is changed. The change shows through every duplicate of the descriptor.
  return from_rc(::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) < 0 ? -1 : 0);
}

Status PosixHost::truncate(int fd, int64_t length) { return from_rc(::ftruncate(fd, static_cast<off_t>(length))); }

Status PosixHost::allocate(int fd, int64_t offset, int64_t length) {
  // posix_fallocate returns its error number and does not set errno, so from_rc would report the
  // wrong cause.
  const int rc = ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(length));
  return rc == 0 ? Status() : Status::failure(rc);
}

Status PosixHost::sync(int fd) { return from_rc(::fsync(fd)); }

// Starts writing dirty pages without waiting for them to finish. File metadata is not covered, so
// this does not replace sync.
Status PosixHost::start_write_back(int fd, int64_t offset, int64_t length) {
  return from_rc(::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE));
}

Status PosixHost::wait_write_back(int fd, int64_t offset, int64_t length) {
  return from_rc(::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                                   SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER));
}

// Pages still dirty are not dropped, so write-back of the range has to finish first for this to
// have its full effect.
Status PosixHost::drop_cached(int fd, int64_t offset, int64_t length) {
  const int rc = ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
  return rc == 0 ? Status() : Status::failure(rc);
}

Status PosixHost::read_sequentially(int fd) {
  const int rc = ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return rc == 0 ? Status() : Status::failure(rc);
}

Status PosixHost::sync_directory(const std::string& path) {
  const int fd = ::open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::failure(errno);
  // The result, errno included, is captured before close can overwrite it.
  const Status synced = from_rc(::fsync(fd));
  ::close(fd);
  return synced;
}

// With l_len left at 0 the lock covers the whole file, however far it grows. It belongs to the
// open file description, so closing another descriptor opened separately on the same file does not
// release it. A conflicting lock gives a failure at once instead of a wait.
Status PosixHost::lock(int fd, bool exclusive) {
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  return from_rc(::fcntl(fd, F_OFD_SETLK, &lock));
}

Outcome<bool> PosixHost::locked_by_other(int fd, bool exclusive) {
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return Outcome<bool>::failure(errno);
  // The kernel sets F_UNLCK when the lock asked for could be placed. If another holder has a
  // shared lock, asking for exclusive gives true and asking for shared gives false. Locks held
  // through `fd` itself do not count.
  return lock.l_type != F_UNLCK;
}

Status PosixHost::link(const std::string& from, const std::string& to) {
  return from_rc(::link(from.c_str(), to.c_str()));
}

Status PosixHost::rename(const std::string& from, const std::string& to) {
  return from_rc(::rename(from.c_str(), to.c_str()));
}

Status PosixHost::rename_no_replace(const std::string& from, const std::string& to) {
  // Fails with EEXIST when `to` exists, in one step, so no other program can create it between a
  // check and the rename.
  return from_rc(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
}

Status PosixHost::unlink(const std::string& path) { return from_rc(::unlink(path.c_str())); }

Outcome<std::string> PosixHost::real_path(const std::string& path) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return Outcome<std::string>::failure(errno);
  return std::string(resolved);
}

Outcome<std::string> PosixHost::read_link(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  if (n < 0) return Outcome<std::string>::failure(errno);
  // readlink cuts a long target short without an error, so a full buffer is taken as truncated.
  // With a PATH_MAX of 4096, a target of 4095 bytes is returned and one of 4096 is refused.
  if (static_cast<size_t>(n) >= sizeof buffer) return Outcome<std::string>::failure(ENAMETOOLONG);
  return std::string(buffer, static_cast<size_t>(n));
}

bool PosixHost::can_execute(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

Outcome<FileSystemInfo> PosixHost::file_system(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return Outcome<FileSystemInfo>::failure(errno);
  FileSystemInfo out;
  // Going through uint32_t keeps a type number with its top bit set positive where f_type is a
  // signed 32-bit field: 0xFF000000 becomes 4278190080, not a negative number.
  out.type = static_cast<int64_t>(static_cast<uint32_t>(fs.f_type));
  out.free_bytes = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_bsize);
  return out;
}

Outcome<FileSystemInfo> PosixHost::file_system(const std::string& path) {
  struct statfs fs {};
  if (::statfs(path.empty() ? "/" : path.c_str(), &fs) != 0) return Outcome<FileSystemInfo>::failure(errno);
  struct statvfs vfs {};
  FileSystemInfo out;
  out.type = static_cast<int64_t>(static_cast<uint32_t>(fs.f_type));
  // statvfs counts in fragments, which is what df reports.
  if (::statvfs(path.empty() ? "/" : path.c_str(), &vfs) == 0) {
    out.free_bytes = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
  } else {
    // A failed statvfs does not fail the call; the free space is then worked out from the statfs
    // result already at hand, as the descriptor overload does.
    out.free_bytes = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_bsize);
  }
  return out;
}

}  // namespace dos::host
