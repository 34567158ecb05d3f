#include "dos/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace dos {
namespace {

std::string parent_of(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return host.substr(0, slash);
}

std::string base_of(const std::string& host) {
  size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// The read-only attribute is the owner's write bit. It is checked here, not
// left to the host, so that DOS rules hold for every user, root included.
bool owner_can_write(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

uint8_t attributes_of(const std::string& name, const struct stat& st) {
  uint8_t out = 0;
  if (S_ISDIR(st.st_mode)) {
    out |= attr::directory;
  } else {
    out |= attr::archive;
  }
  if ((st.st_mode & S_IWUSR) == 0) out |= attr::read_only;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") out |= attr::hidden;
  return out;
}

bool is_name_char(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return false;
  static constexpr std::string_view kInvalid = " \"*+,./:;<=>?[\\]|";
  return kInvalid.find(static_cast<char>(c)) == std::string_view::npos;
}

// Splits a pattern into its directory part (with the drive) and name part.
std::pair<std::string_view, std::string_view> split_pattern(std::string_view pattern) {
  size_t cut = pattern.find_last_of("\\/");
  if (cut != std::string_view::npos) return {pattern.substr(0, cut + 1), pattern.substr(cut + 1)};
  if (pattern.size() >= 2 && pattern[1] == ':') return {pattern.substr(0, 2), pattern.substr(2)};
  return {std::string_view(), pattern};
}

template <typename T>
Result<T> fail(Error e) {
  return Result<T>::failure(e);
}

// Characters that DOS never puts in a name, beside the separators.
bool refused_in_new_names(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  static constexpr std::string_view kRefused = "*?\"+,;=[]<>|:";
  return kRefused.find(static_cast<char>(c)) != std::string_view::npos;
}

// A device handle: the null device, or standard output for writing CON.
Result<File> open_device(Device device, Access access, Faults& faults) {
  const int fd = device == Device::con && access != Access::read
                     ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                     : ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0) return fail<File>(error_from_errno(errno));
  return File(fd, &faults, device);
}

}  // namespace

Error new_name_error(std::string_view path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);  // MD NEW\ makes NEW
  const size_t cut = path.find_last_of("\\/");
  std::string_view name = cut != std::string_view::npos ? path.substr(cut + 1) : path;
  if (cut == std::string_view::npos && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  if (name.empty()) return Error::path_not_found;
  for (char c : name)
    if (refused_in_new_names(static_cast<unsigned char>(c))) return Error::path_not_found;
  return Error::none;
}

bool FileSystem::on_read_only_drive(std::string_view path) const {
  Result<DosPath> abs = drives_.absolute(path);
  return abs.ok() && drives_.is_read_only(abs->drive);
}

bool is_valid_83_name(std::string_view name) {
  if (name == "." || name == "..") return true;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (char c : base)
    if (!is_name_char(static_cast<unsigned char>(c))) return false;
  for (char c : ext)
    if (!is_name_char(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string name_template(std::string_view name) {
  std::string out(11, ' ');
  name_template(name, out.data());
  return out;
}

void name_template(std::string_view name, char* out) {
  std::fill(out, out + 11, ' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), out);
    return;
  }
  size_t dot = name.find('.');
  auto fill = [out](std::string_view field, size_t at, size_t width) {
    for (size_t i = 0; i < field.size() && i < width; ++i) {
      if (field[i] == '*') {
        for (size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = dos_upper(field[i]);
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
}

bool template_matches(std::string_view pattern_template, std::string_view name_tmpl) {
  for (size_t i = 0; i < 11; ++i) {
    if (pattern_template[i] != '?' && pattern_template[i] != name_tmpl[i]) return false;
  }
  return true;
}

Result<File> FileSystem::open(std::string_view path, OpenMode mode) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return fail<File>(host.error());
  // A device is there in every directory that exists; no host file of its
  // name is ever made or opened.
  if (Device device = device_named(path); device != Device::none) return open_device(device, mode.access, faults_);
  const bool writes = mode.access != Access::read;
  if (writes && on_read_only_drive(path)) return fail<File>(Error::access_denied);
  if (host->exists && mode.create && mode.exclusive) return fail<File>(Error::file_exists);
  if (!host->exists) {
    if (!mode.create) return fail<File>(Error::file_not_found);
    if (Error e = new_name_error(path); e != Error::none) return fail<File>(e);
    if (!owner_can_write(parent_of(host->path))) return fail<File>(Error::access_denied);
  } else if (writes && !owner_can_write(host->path)) {
    return fail<File>(Error::access_denied);
  }

  int flags = O_CLOEXEC;
  flags |= mode.access == Access::read ? O_RDONLY : mode.access == Access::write ? O_WRONLY : O_RDWR;
  if (mode.create) flags |= O_CREAT;
  if (mode.create && mode.exclusive) flags |= O_EXCL;
  if (mode.append) flags |= O_APPEND;
  // A FIFO's open would wait for its other end for ever.
  if (mode.regular_only) flags |= O_NONBLOCK;
  int fd = ::open(host->path.c_str(), flags, 0666);
  if (fd < 0) {
    if (mode.regular_only && errno == ENXIO) return fail<File>(Error::access_denied);  // FIFO, no reader
    return fail<File>(error_from_errno(errno));
  }
  File file(fd, &faults_);

  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return fail<File>(Error::access_denied);
  if (mode.regular_only) {
    if (!S_ISREG(st.st_mode)) return fail<File>(Error::access_denied);
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return fail<File>(error_from_errno(errno));
  }

  struct flock lock {};
  lock.l_whence = SEEK_SET;
  if (mode.share == Share::deny_write) {
    lock.l_type = writes ? F_WRLCK : F_RDLCK;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) return fail<File>(Error::access_denied);
  } else if (writes) {
    lock.l_type = F_WRLCK;
    if (::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK)
      return fail<File>(Error::access_denied);
  }
  // Truncated only once the sharing check has passed, so a refused open
  // never destroys another holder's file.
  if (mode.truncate && writes && ::ftruncate(fd, 0) != 0) return fail<File>(error_from_errno(errno));
  return file;
}

Result<File> FileSystem::create(std::string_view path) {
  return open(path, OpenMode{Access::read_write, Share::deny_none, true, true, false});
}

Error FileSystem::remove(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return host.error();
  if (device_named(path) != Device::none || on_read_only_drive(path)) return Error::access_denied;
  if (!host->exists) return Error::file_not_found;
  struct stat st {};
  if (::lstat(host->path.c_str(), &st) != 0) return error_from_errno(errno);
  if (S_ISDIR(st.st_mode)) return Error::access_denied;
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return Error::access_denied;
  if (!owner_can_write(parent_of(host->path))) return Error::access_denied;
  if (::unlink(host->path.c_str()) != 0) return error_from_errno(errno);
  return Error::none;
}

Error FileSystem::rename(std::string_view from, std::string_view to) {
  Result<HostPath> src = drives_.resolve(from);
  if (!src.ok()) return src.error();
  if (device_named(from) != Device::none) return Error::access_denied;
  if (!src->exists) return Error::file_not_found;
  Result<HostPath> dst = drives_.resolve(to);
  if (!dst.ok()) return dst.error();
  if (device_named(to) != Device::none || dst->exists) return Error::access_denied;
  if (Error e = new_name_error(to); e != Error::none) return e;
  if (on_read_only_drive(from) || on_read_only_drive(to)) return Error::access_denied;
  if (!owner_can_write(parent_of(src->path)) || !owner_can_write(parent_of(dst->path)))
    return Error::access_denied;
  if (::renameat2(AT_FDCWD, src->path.c_str(), AT_FDCWD, dst->path.c_str(), RENAME_NOREPLACE) == 0)
    return Error::none;
  if (errno != EINVAL) return error_from_errno(errno);
  // A host file system without no-replace renames: link and unlink keep the
  // same guarantee for files.
  if (::link(src->path.c_str(), dst->path.c_str()) != 0) return error_from_errno(errno);
  ::unlink(src->path.c_str());
  return Error::none;
}

Error FileSystem::replace_refused(std::string_view to, const HostPath& dst) {
  if (device_named(to) != Device::none) return Error::access_denied;
  if (!dst.exists) {
    if (Error e = new_name_error(to); e != Error::none) return e;
  }
  if (on_read_only_drive(to)) return Error::access_denied;
  if (dst.exists) {
    struct stat st {};
    if (::stat(dst.path.c_str(), &st) != 0) return error_from_errno(errno);
    // A device, FIFO or socket renamed over would become a plain file.
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return Error::access_denied;
  }
  if (!owner_can_write(parent_of(dst.path))) return Error::access_denied;
  return Error::none;
}

Error FileSystem::replace(std::string_view from, std::string_view to) {
  Result<HostPath> src = drives_.resolve(from);
  if (!src.ok()) return src.error();
  if (device_named(from) != Device::none) return Error::access_denied;
  if (!src->exists) return Error::file_not_found;
  if (on_read_only_drive(from)) return Error::access_denied;
  Result<HostPath> dst = drives_.resolve(to);
  if (!dst.ok()) return dst.error();
  if (Error refused = replace_refused(to, *dst); refused != Error::none) return refused;
  {
    int fd = ::open(src->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return error_from_errno(errno);
    int rc = ::fsync(fd);
    int saved = errno;
    ::close(fd);
    if (rc != 0) return error_from_errno(saved);
  }
  if (::rename(src->path.c_str(), dst->path.c_str()) != 0) return error_from_errno(errno);
  // The new name itself must survive a power loss too.
  int dir = ::open(parent_of(dst->path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return Error::none;
}

// Gives an open unnamed file the name `host`: through /proc, which needs no
// privilege, or AT_EMPTY_PATH where /proc is missing (it needs
// CAP_DAC_READ_SEARCH). False with errno.
static bool link_descriptor(int fd, const std::string& host) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  const int first = errno;
  if (::linkat(fd, "", AT_FDCWD, host.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (first == EEXIST) errno = EEXIST;
  return false;
}

Result<TempFile> FileSystem::create_temporary(std::string_view name) {
  Result<HostPath> host = drives_.resolve(name);
  if (!host.ok()) return fail<TempFile>(host.error());
  if (device_named(name) != Device::none || on_read_only_drive(name)) return fail<TempFile>(Error::access_denied);
  if (Error e = new_name_error(name); e != Error::none && !host->exists) return fail<TempFile>(e);
  const std::string dir = parent_of(host->path);
  if (!owner_can_write(dir)) return fail<TempFile>(Error::access_denied);
  TempFile temp;
  temp.host_path = host->path;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) {
    temp.file = File(fd, &faults_);
    return temp;
  }
  // Kernels and file systems without unnamed files answer one of these.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail<TempFile>(error_from_errno(errno, true));
  Result<File> file = open(name, OpenMode{.access = Access::read_write, .create = true, .truncate = true, .regular_only = true});
  if (!file.ok()) return fail<TempFile>(file.error());
  temp.file = std::move(*file);
  temp.named = true;
  return temp;
}

Error FileSystem::link_temporary(TempFile& temp) {
  if (temp.named) return Error::none;
  if (Error synced = temp.file.sync(); synced != Error::none) return synced;
  struct stat st {};
  if (::lstat(temp.host_path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return Error::access_denied;
    if (::unlink(temp.host_path.c_str()) != 0) return error_from_errno(errno);
  }
  // Through /proc, which needs no privilege; AT_EMPTY_PATH where /proc is
  // missing (it needs CAP_DAC_READ_SEARCH).
  if (!link_descriptor(temp.file.fd(), temp.host_path)) return error_from_errno(errno);
  temp.named = true;
  return Error::none;
}

Error FileSystem::put_temporary(TempFile& temp, std::string_view to) {
  Result<HostPath> dst = drives_.resolve(to);
  if (!dst.ok()) return dst.error();
  if (Error refused = replace_refused(to, *dst); refused != Error::none) return refused;
  if (Error synced = temp.file.sync(); synced != Error::none) return synced;
  bool placed = false;
  if (!temp.named && !dst->exists) {
    // Nothing to replace: the file gets its final name at once.
    placed = link_descriptor(temp.file.fd(), dst->path);
    if (!placed && errno != EEXIST) return error_from_errno(errno);
  }
  if (!placed) {
    // Named only for the moment of the rename.
    if (Error linked = link_temporary(temp); linked != Error::none) return linked;
    if (::rename(temp.host_path.c_str(), dst->path.c_str()) != 0) return error_from_errno(errno);
  }
  temp.named = true;
  temp.host_path = dst->path;
  temp.file.close();  // flushed above: nothing is left for the close to report
  int dir = ::open(parent_of(dst->path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return Error::none;
}

Error FileSystem::write_whole(std::string_view path, std::span<const uint8_t> bytes) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return host.error();
  if (device_named(path) != Device::none || on_read_only_drive(path)) return Error::access_denied;
  if (Error e = new_name_error(path); e != Error::none && !host->exists) return e;
  std::string target = host->path;
  if (host->exists) {
    char resolved[PATH_MAX];
    if (!::realpath(host->path.c_str(), resolved)) return error_from_errno(errno);
    target = resolved;
  }
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && (!S_ISREG(old.st_mode) || (old.st_mode & S_IWUSR) == 0)) return Error::access_denied;
  const std::string dir = parent_of(target);
  if (!owner_can_write(dir)) return Error::access_denied;

  // The temporary: unnamed where the host can, else a name beside the file.
  const std::string named_temp = target + ".$$$";
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  bool named = false;
  if (fd < 0) {
    fd = ::open(named_temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    named = true;
  }
  if (fd < 0) return error_from_errno(errno);
  TempFile temp{File(fd, &faults_), named_temp, named};
  auto give_up = [&](Error e) {
    temp.file.close();
    if (named) ::unlink(named_temp.c_str());
    return e;
  };
  Result<size_t> written = temp.file.write(bytes);
  if (!written.ok()) return give_up(written.error());
  if (*written != bytes.size()) return give_up(Error::no_space);
  if (existed) ::fchmod(fd, old.st_mode & 07777);
  if (Error synced = temp.file.sync(); synced != Error::none) return give_up(synced);

  if (existed && old.st_nlink > 1) {
    // Every name of the file must see the new data: one write in place.
    temp.file.close();
    if (named) ::unlink(named_temp.c_str());
    File file(::open(target.c_str(), O_WRONLY | O_CLOEXEC), &faults_);
    if (!file.is_open()) return error_from_errno(errno);
    Result<size_t> put = file.write(bytes);
    if (!put.ok()) return put.error();
    if (*put != bytes.size()) return Error::no_space;
    if (::ftruncate(file.fd(), static_cast<off_t>(bytes.size())) != 0) return error_from_errno(errno);
    if (Error synced = file.sync(); synced != Error::none) return synced;
    return file.close();
  }
  if (Error linked = link_temporary(temp); linked != Error::none) return give_up(linked);
  if (Error closed = temp.file.close(); closed != Error::none) return give_up(closed);
  if (::rename(named_temp.c_str(), target.c_str()) != 0) {
    const Error e = error_from_errno(errno);
    ::unlink(named_temp.c_str());
    return e;
  }
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return Error::none;
}

Result<FileKind> FileSystem::kind(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return fail<FileKind>(host.error());
  if (!host->exists) return fail<FileKind>(Error::file_not_found);
  struct stat st {};
  if (::stat(host->path.c_str(), &st) != 0) return fail<FileKind>(error_from_errno(errno));
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  return S_ISDIR(st.st_mode) ? FileKind::directory : FileKind::other;
}

bool FileSystem::same_file(std::string_view a, std::string_view b) {
  Result<HostPath> first = drives_.resolve(a);
  Result<HostPath> second = drives_.resolve(b);
  if (!first.ok() || !second.ok() || !first->exists || !second->exists) return false;
  if (device_named(a) != Device::none || device_named(b) != Device::none) return false;
  struct stat sa {};
  struct stat sb {};
  if (::stat(first->path.c_str(), &sa) != 0 || ::stat(second->path.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Result<uint8_t> FileSystem::attributes(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return fail<uint8_t>(host.error());
  if (device_named(path) != Device::none) return uint8_t{0};  // there, and no directory
  if (!host->exists) return fail<uint8_t>(Error::file_not_found);
  struct stat st {};
  if (::stat(host->path.c_str(), &st) != 0) return fail<uint8_t>(error_from_errno(errno));
  return attributes_of(base_of(host->path), st);
}

Error FileSystem::set_attributes(std::string_view path, uint8_t attributes) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return host.error();
  if (device_named(path) != Device::none || on_read_only_drive(path)) return Error::access_denied;
  if (!host->exists) return Error::file_not_found;
  struct stat st {};
  if (::stat(host->path.c_str(), &st) != 0) return error_from_errno(errno);
  mode_t mode = st.st_mode & 07777;
  if (attributes & attr::read_only) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  if (::chmod(host->path.c_str(), mode) != 0) return error_from_errno(errno);
  return Error::none;
}

Error FileSystem::make_directory(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return host.error();
  if (host->exists || device_named(path) != Device::none || on_read_only_drive(path)) return Error::access_denied;
  if (Error e = new_name_error(path); e != Error::none) return e;
  if (!owner_can_write(parent_of(host->path))) return Error::access_denied;
  if (::mkdir(host->path.c_str(), 0777) != 0) return error_from_errno(errno, true);
  return Error::none;
}

Error FileSystem::remove_directory(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return host.error();
  if (on_read_only_drive(path)) return Error::access_denied;
  if (!host->exists) return Error::path_not_found;
  if (!owner_can_write(parent_of(host->path))) return Error::access_denied;
  if (::rmdir(host->path.c_str()) != 0) return error_from_errno(errno, true);
  return Error::none;
}

DirListing* FileSystem::listing_of(const std::string& host_dir) {
  struct stat st {};
  if (::stat(host_dir.c_str(), &st) != 0) return nullptr;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return nullptr;
  }
  auto it = listings_.find(host_dir);
  if (it != listings_.end() && it->second.stable && it->second.same_state(st)) return &it->second;

  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(host_dir.c_str()), ::closedir);
  if (!d) return nullptr;
  DirListing listing;
  while (const dirent* e = ::readdir(d.get())) {
    std::string_view name(e->d_name);
    // A host file with a device's name is never reached: the device answers.
    if (!is_valid_83_name(name) || device_named(name) != Device::none) continue;
    listing.entries.push_back({std::string(name), e->d_type == DT_DIR});
  }
  listing.record_state(st);
  if (listings_.size() >= 16) listings_.clear();
  return &(listings_[host_dir] = std::move(listing));
}

void DirListing::record_state(const struct stat& st) {
  device = st.st_dev;
  inode = st.st_ino;
  modified = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  changed = {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  // The host stamps directories from a coarse clock, so a name added in the
  // same tick as this read could leave the stamps as they are. A listing is
  // only reused when its directory had been quiet for a while before it was
  // read; any later change then moves the stamps.
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  auto quiet = [&now](const HostStamp& t) { return t.seconds + kQuietSeconds < now.tv_sec; };
  stable = quiet(modified) && quiet(changed);
}

const std::vector<size_t>& DirListing::matching(std::string_view pattern_template, bool directories,
                                                bool at_root) {
  for (const Matches& m : matches) {
    if (m.pattern_template == pattern_template && m.directories == directories && m.at_root == at_root)
      return m.entries;
  }
  if (matches.size() >= kPatternsKept) matches.clear();
  Matches& found = matches.emplace_back(Matches{std::string(pattern_template), directories, at_root, {}});
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const bool dot_entry = e.name == "." || e.name == "..";
    if (dot_entry && (!directories || at_root)) continue;
    if (e.directory && !directories) continue;
    char tmpl[11];
    name_template(e.name, tmpl);
    if (template_matches(pattern_template, std::string_view(tmpl, 11))) found.entries.push_back(i);
  }
  return found.entries;
}

bool DirListing::same_state(const struct stat& st) const {
  return device == st.st_dev && inode == st.st_ino && modified.seconds == st.st_mtim.tv_sec &&
         modified.nanoseconds == st.st_mtim.tv_nsec && changed.seconds == st.st_ctim.tv_sec &&
         changed.nanoseconds == st.st_ctim.tv_nsec;
}

Result<DirSearch> FileSystem::find_first(std::string_view pattern, uint8_t attributes) {
  auto [dir_part, name_part] = split_pattern(pattern);
  Result<DosPath> dir = drives_.absolute(dir_part.empty() ? std::string_view(".") : dir_part);
  if (!dir.ok()) return fail<DirSearch>(dir.error());
  Result<HostPath> host = drives_.resolve(*dir);
  if (!host.ok()) return fail<DirSearch>(host.error());
  if (!host->exists) return fail<DirSearch>(Error::path_not_found);

  DirListing* listing = listing_of(host->path);
  if (!listing) return fail<DirSearch>(error_from_errno(errno, true));

  char wanted[11];
  name_template(name_part, wanted);
  const bool want_dirs = (attributes & attr::directory) != 0;
  struct Found {
    std::string host_name;
    FindRecord record;
  };
  std::vector<Found> found;
  for (size_t i : listing->matching(std::string_view(wanted, 11), want_dirs, dir->parts.empty())) {
    const std::string& name = listing->entries[i].name;
    // Matches are looked at afresh: sizes and times are never taken from
    // the listing.
    struct stat st {};
    std::string full = host->path + "/" + name;
    if (::stat(full.c_str(), &st) != 0) continue;  // vanished since the read
    uint8_t bits = attributes_of(name, st);
    if ((bits & attr::directory) && !want_dirs) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;

    FindRecord r;
    r.attributes = bits;
    DosStamp stamp = dos_stamp_of(st.st_mtim.tv_sec);
    r.date = stamp.date;
    r.time = stamp.time;
    r.size = static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    r.name = dos_upper(name);
    found.push_back({name, std::move(r)});
  }
  // Name order; of names that differ only in case, the one a lookup of the
  // listed name reaches (the first in host name order) is kept.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.record.name != b.record.name) return a.record.name < b.record.name;
    return a.host_name < b.host_name;
  });
  std::vector<FindRecord> records;
  for (Found& f : found) {
    if (!records.empty() && records.back().name == f.record.name) continue;
    records.push_back(std::move(f.record));
  }
  if (records.empty()) return fail<DirSearch>(Error::file_not_found);
  return DirSearch(std::move(records));
}

}  // namespace dos
