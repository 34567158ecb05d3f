#include "dos/file_system.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "dos/host/directories.h"

namespace dos {
namespace {

using host::base_of_host;
using host::parent_of_host;

Error host_error(const host::Status& status, bool missing_directory = false) {
  return error_from_errno(status.error(), missing_directory);
}

uint8_t attributes_of(std::string_view name, const host::FileInfo& info) {
  uint8_t out = 0;
  if (info.is_directory()) {
    out |= attr::directory;
  } else {
    out |= attr::archive;
  }
  if (!info.owner_can_write()) out |= attr::read_only;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") out |= attr::hidden;
  return out;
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

template <typename T, typename U>
Result<T> fail(const host::Outcome<U>& outcome, bool missing_directory = false) {
  return Result<T>::failure(error_from_errno(outcome.error(), missing_directory));
}

}  // namespace

Error new_name_error(std::string_view path) {
  return is_new_name_refused(path) ? Error::path_not_found : Error::none;
}

bool FileSystem::owner_can_write(const std::string& host_path) {
  host::Outcome<host::FileInfo> info = host_.info(host_path);
  return info.ok() && info->owner_can_write();
}

// A device handle: the null device, or standard output for writing CON.
Result<File> FileSystem::open_device(Device device, Access access) {
  host::Outcome<int> fd = device == Device::con && access != Access::read
                              ? host_.duplicate(host::kStandardOutput)
                              : host_.open("/dev/null", host::OpenFlags{.access = host::Access::read_write});
  if (!fd.ok()) return fail<File>(fd);
  return File(*fd, host_, device);
}

Error FileSystem::link_descriptor(int fd, const std::string& host_path) {
  host::Status linked = host_.link_unnamed(fd, host_path);
  return linked.ok() ? Error::none : host_error(linked);
}

bool FileSystem::on_read_only_drive(std::string_view path) const {
  Result<DosPath> abs = drives_.absolute(path);
  return abs.ok() && drives_.is_read_only(abs->drive);
}





Result<File> FileSystem::open(std::string_view path, OpenMode mode) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return fail<File>(host.error());
  // A device is there in every directory that exists; no host file of its
  // name is ever made or opened.
  if (Device device = device_named(path); device != Device::none) return open_device(device, mode.access);
  const bool writes = mode.access != Access::read;
  if (writes && on_read_only_drive(path)) return fail<File>(Error::access_denied);
  if (host->exists && mode.create && mode.exclusive) return fail<File>(Error::file_exists);
  if (!host->exists) {
    if (!mode.create) return fail<File>(Error::file_not_found);
    if (Error e = new_name_error(path); e != Error::none) return fail<File>(e);
    if (!owner_can_write(parent_of_host(host->path))) return fail<File>(Error::access_denied);
  } else if (writes && !owner_can_write(host->path)) {
    return fail<File>(Error::access_denied);
  }

  host::OpenFlags flags;
  flags.access = mode.access == Access::read    ? host::Access::read
                 : mode.access == Access::write ? host::Access::write
                                                : host::Access::read_write;
  flags.create = mode.create;
  flags.exclusive = mode.create && mode.exclusive;
  flags.append = mode.append;
  // A FIFO's open would wait for its other end for ever.
  flags.nonblocking = mode.regular_only;
  flags.no_follow = mode.no_follow;
  host::Outcome<int> fd = host_.open(host->path, flags);
  if (!fd.ok()) {
    if (mode.regular_only && fd.error() == ENXIO) return fail<File>(Error::access_denied);  // FIFO, no reader
    if (mode.no_follow && fd.error() == ELOOP) return fail<File>(Error::access_denied);  // a link, refused
    return fail<File>(fd);
  }
  File file(*fd, host_);

  host::Outcome<host::FileInfo> info = host_.info(*fd);
  if (!info.ok() || info->is_directory()) return fail<File>(Error::access_denied);
  if (mode.regular_only) {
    if (!info->is_regular()) return fail<File>(Error::access_denied);
    if (host::Status blocking = host_.set_blocking(*fd, true); !blocking.ok()) return fail<File>(host_error(blocking));
  }

  if (mode.share == Share::deny_write) {
    if (!host_.lock(*fd, writes).ok()) return fail<File>(Error::access_denied);
  } else if (writes) {
    host::Outcome<bool> held = host_.locked_by_other(*fd, true);
    if (held.ok() && *held) return fail<File>(Error::access_denied);
  }
  // Truncated only once the sharing check has passed, so a refused open
  // never destroys another holder's file.
  if (mode.truncate && writes) {
    if (host::Status cut = host_.truncate(*fd, 0); !cut.ok()) return fail<File>(host_error(cut));
  }
  return file;
}

Result<File> FileSystem::create(std::string_view path) {
  return open(path, OpenMode{Access::read_write, Share::deny_none, true, true, false});
}

bool FileSystem::held_by_other(const std::string& host_path) {
  host::Outcome<int> fd =
      host_.open(host_path, host::OpenFlags{.access = host::Access::read, .nonblocking = true, .no_follow = true});
  if (!fd.ok()) return false;
  host::Outcome<bool> held = host_.locked_by_other(*fd, false);
  (void)host_.close(*fd);
  return held.ok() && *held;
}

Error FileSystem::remove(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return host.error();
  if (device_named(path) != Device::none || on_read_only_drive(path)) return Error::access_denied;
  if (!host->exists) return Error::file_not_found;
  if (held_by_other(host->path)) return Error::access_denied;
  host::Outcome<host::FileInfo> info = host_.link_info(host->path);
  if (!info.ok()) return host_error(info.status());
  if (info->is_directory()) return Error::access_denied;
  if (info->type != host::FileType::symlink && !info->owner_can_write()) return Error::access_denied;
  if (!owner_can_write(parent_of_host(host->path))) return Error::access_denied;
  if (host::Status gone = host_.unlink(host->path); !gone.ok()) return host_error(gone);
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
  if (!owner_can_write(parent_of_host(src->path)) || !owner_can_write(parent_of_host(dst->path)))
    return Error::access_denied;
  if (held_by_other(src->path)) return Error::access_denied;
  host::Status renamed = host_.rename_no_replace(src->path, dst->path);
  if (renamed.ok()) return Error::none;
  if (renamed.error() != EINVAL) return host_error(renamed);
  // A host file system without no-replace renames: link and unlink keep the
  // same guarantee for files.
  if (host::Status linked = host_.link(src->path, dst->path); !linked.ok()) return host_error(linked);
  (void)host_.unlink(src->path);
  return Error::none;
}

Error FileSystem::replace_refused(std::string_view to, const HostPath& dst) {
  if (device_named(to) != Device::none) return Error::access_denied;
  if (!dst.exists) {
    if (Error e = new_name_error(to); e != Error::none) return e;
  }
  if (on_read_only_drive(to)) return Error::access_denied;
  if (dst.exists) {
    host::Outcome<host::FileInfo> info = host_.info(dst.path);
    if (!info.ok()) return host_error(info.status());
    // A device, FIFO or socket renamed over would become a plain file.
    if (!info->is_regular() || !info->owner_can_write()) return Error::access_denied;
    if (held_by_other(dst.path)) return Error::access_denied;
  }
  if (!owner_can_write(parent_of_host(dst.path))) return Error::access_denied;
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
    host::Outcome<int> fd = host_.open(src->path, host::OpenFlags{});
    if (!fd.ok()) return host_error(fd.status());
    File flushed(*fd, host_);
    if (Error synced = flushed.sync(); synced != Error::none) return synced;
  }
  if (host::Status renamed = host_.rename(src->path, dst->path); !renamed.ok()) return host_error(renamed);
  // The new name itself must survive a power loss too.
  (void)host_.sync_directory(parent_of_host(dst->path));
  return Error::none;
}

Result<TempFile> FileSystem::create_temporary(std::string_view name) {
  Result<HostPath> host = drives_.resolve(name);
  if (!host.ok()) return fail<TempFile>(host.error());
  if (device_named(name) != Device::none || on_read_only_drive(name)) return fail<TempFile>(Error::access_denied);
  if (Error e = new_name_error(name); e != Error::none && !host->exists) return fail<TempFile>(e);
  const std::string dir = parent_of_host(host->path);
  if (!owner_can_write(dir)) return fail<TempFile>(Error::access_denied);
  TempFile temp;
  temp.host_path = host->path;
  host::Outcome<int> fd = host_.open_unnamed(dir);
  if (fd.ok()) {
    temp.file = File(*fd, host_);
    return temp;
  }
  // Kernels and file systems without unnamed files answer one of these.
  if (fd.error() != EOPNOTSUPP && fd.error() != EISDIR && fd.error() != EINVAL) return fail<TempFile>(fd, true);
  Result<File> file = open(name, OpenMode{.access = Access::read_write, .create = true, .truncate = true, .regular_only = true});
  if (!file.ok()) return fail<TempFile>(file.error());
  temp.file = std::move(*file);
  temp.named = true;
  return temp;
}

Error FileSystem::link_temporary(TempFile& temp) {
  if (temp.named) return Error::none;
  if (Error synced = temp.file.sync(); synced != Error::none) return synced;
  if (host::Outcome<host::FileInfo> info = host_.link_info(temp.host_path); info.ok()) {
    if (!info->is_regular() || !info->owner_can_write()) return Error::access_denied;
    if (host::Status gone = host_.unlink(temp.host_path); !gone.ok()) return host_error(gone);
  }
  if (Error linked = link_descriptor(temp.file.fd(), temp.host_path); linked != Error::none) return linked;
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
    host::Status linked = host_.link_unnamed(temp.file.fd(), dst->path);
    placed = linked.ok();
    if (!placed && linked.error() != EEXIST) return host_error(linked);
  }
  if (!placed) {
    // Named only for the moment of the rename.
    if (Error linked = link_temporary(temp); linked != Error::none) return linked;
    if (host::Status renamed = host_.rename(temp.host_path, dst->path); !renamed.ok()) return host_error(renamed);
  }
  temp.named = true;
  temp.host_path = dst->path;
  temp.file.close();  // flushed above: nothing is left for the close to report
  (void)host_.sync_directory(parent_of_host(dst->path));
  return Error::none;
}

Error FileSystem::write_whole(std::string_view path, std::span<const uint8_t> bytes, bool follow_link) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return host.error();
  if (device_named(path) != Device::none || on_read_only_drive(path)) return Error::access_denied;
  if (Error e = new_name_error(path); e != Error::none && !host->exists) return e;
  std::string target = host->path;
  if (host->exists && follow_link) {
    host::Outcome<std::string> resolved = host_.real_path(host->path);
    if (!resolved.ok()) return host_error(resolved.status());
    target = *resolved;
  }
  // Not following, a link is refused; the rename at the end replaces the
  // name itself, whatever was put there meanwhile.
  host::Outcome<host::FileInfo> old = follow_link ? host_.info(target) : host_.link_info(target);
  if (old.ok() && old->type == host::FileType::symlink) return Error::access_denied;
  const bool existed = old.ok();
  if (existed && (!old->is_regular() || !old->owner_can_write())) return Error::access_denied;
  const std::string dir = parent_of_host(target);
  if (!owner_can_write(dir)) return Error::access_denied;

  // The temporary: unnamed where the host can, else a name beside the file.
  const std::string named_temp = target + ".$$$";
  host::Outcome<int> fd = host_.open_unnamed(dir);
  bool named = false;
  if (!fd.ok()) {
    fd = host_.open(named_temp, host::OpenFlags{.access = host::Access::write, .create = true, .truncate = true,
                                                .nonblocking = true, .no_follow = true});
    named = true;
  }
  if (!fd.ok()) return host_error(fd.status());
  TempFile temp{File(*fd, host_), named_temp, named};
  auto give_up = [&](Error e) {
    temp.file.close();
    if (named) (void)host_.unlink(named_temp);
    return e;
  };
  Result<size_t> written = temp.file.write(bytes);
  if (!written.ok()) return give_up(written.error());
  if (*written != bytes.size()) return give_up(Error::no_space);
  if (existed) (void)host_.set_mode(*fd, old->mode);
  if (Error synced = temp.file.sync(); synced != Error::none) return give_up(synced);

  if (existed && old->links > 1) {
    // Every name of the file must see the new data: one write in place.
    temp.file.close();
    if (named) (void)host_.unlink(named_temp);
    host::Outcome<int> in_place =
        host_.open(target, host::OpenFlags{.access = host::Access::write, .no_follow = !follow_link});
    if (!in_place.ok()) return host_error(in_place.status());
    File file(*in_place, host_);
    Result<size_t> put = file.write(bytes);
    if (!put.ok()) return put.error();
    if (*put != bytes.size()) return Error::no_space;
    if (Error cut = file.truncate(static_cast<int64_t>(bytes.size())); cut != Error::none) return cut;
    if (Error synced = file.sync(); synced != Error::none) return synced;
    return file.close();
  }
  if (Error linked = link_temporary(temp); linked != Error::none) return give_up(linked);
  if (Error closed = temp.file.close(); closed != Error::none) return give_up(closed);
  if (host::Status renamed = host_.rename(named_temp, target); !renamed.ok()) {
    (void)host_.unlink(named_temp);
    return host_error(renamed);
  }
  (void)host_.sync_directory(dir);
  return Error::none;
}

Result<FileKind> FileSystem::kind(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return fail<FileKind>(host.error());
  if (!host->exists) return fail<FileKind>(Error::file_not_found);
  host::Outcome<host::FileInfo> info = host_.info(host->path);
  if (!info.ok()) return fail<FileKind>(info);
  if (info->is_regular()) return FileKind::regular;
  return info->is_directory() ? FileKind::directory : FileKind::other;
}

bool FileSystem::same_file(std::string_view a, std::string_view b) {
  Result<HostPath> first = drives_.resolve(a);
  Result<HostPath> second = drives_.resolve(b);
  if (!first.ok() || !second.ok() || !first->exists || !second->exists) return false;
  if (device_named(a) != Device::none || device_named(b) != Device::none) return false;
  host::Outcome<host::FileInfo> ia = host_.info(first->path);
  host::Outcome<host::FileInfo> ib = host_.info(second->path);
  return ia.ok() && ib.ok() && ia->same_file(*ib);
}

Result<host::FileInfo> FileSystem::status(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return fail<host::FileInfo>(host.error());
  if (!host->exists) return fail<host::FileInfo>(Error::file_not_found);
  host::Outcome<host::FileInfo> info = host_.info(host->path);
  if (!info.ok()) return fail<host::FileInfo>(info);
  return *info;
}

bool FileSystem::is_link(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok() || !host->exists) return false;
  host::Outcome<host::FileInfo> info = host_.link_info(host->path);
  return info.ok() && info->type == host::FileType::symlink;
}

bool FileSystem::names_file(std::string_view path, const File& file) {
  if (!file.is_open()) return false;
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok() || !host->exists) return false;
  host::Outcome<host::FileInfo> there = host_.link_info(host->path);
  host::Outcome<host::FileInfo> mine = host_.info(file.fd());
  return there.ok() && mine.ok() && there->same_file(*mine);
}

bool FileSystem::directory_shared(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return false;
  host::Outcome<host::FileInfo> dir = host_.info(parent_of_host(host->path));
  return dir.ok() && (dir->mode & 022) != 0;
}

Result<uint8_t> FileSystem::attributes(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return fail<uint8_t>(host.error());
  if (device_named(path) != Device::none) return uint8_t{0};  // there, and no directory
  if (!host->exists) return fail<uint8_t>(Error::file_not_found);
  host::Outcome<host::FileInfo> info = host_.info(host->path);
  if (!info.ok()) return fail<uint8_t>(info);
  return attributes_of(base_of_host(host->path), *info);
}

Error FileSystem::set_attributes(std::string_view path, uint8_t attributes) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return host.error();
  if (device_named(path) != Device::none || on_read_only_drive(path)) return Error::access_denied;
  if (!host->exists) return Error::file_not_found;
  host::Outcome<host::FileInfo> info = host_.info(host->path);
  if (!info.ok()) return host_error(info.status());
  uint32_t mode = info->mode;
  if (attributes & attr::read_only) {
    mode &= ~uint32_t{0222};
  } else {
    mode |= 0200;
  }
  if (host::Status set = host_.set_mode(host->path, mode); !set.ok()) return host_error(set);
  return Error::none;
}

Error FileSystem::make_directory(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return host.error();
  if (host->exists || device_named(path) != Device::none || on_read_only_drive(path)) return Error::access_denied;
  if (Error e = new_name_error(path); e != Error::none) return e;
  if (!owner_can_write(parent_of_host(host->path))) return Error::access_denied;
  if (host::Status made = host_.make_directory(host->path, 0777); !made.ok()) return host_error(made, true);
  return Error::none;
}

Error FileSystem::remove_directory(std::string_view path) {
  Result<HostPath> host = drives_.resolve(path);
  if (!host.ok()) return host.error();
  if (on_read_only_drive(path)) return Error::access_denied;
  if (!host->exists) return Error::path_not_found;
  if (!owner_can_write(parent_of_host(host->path))) return Error::access_denied;
  if (host::Status gone = host_.remove_directory(host->path); !gone.ok()) return host_error(gone, true);
  return Error::none;
}

Result<DirSearch> FileSystem::find_first(std::string_view pattern, uint8_t attributes) {
  auto [dir_part, name_part] = split_pattern(pattern);
  Result<DosPath> dir = drives_.absolute(dir_part.empty() ? std::string_view(".") : dir_part);
  if (!dir.ok()) return fail<DirSearch>(dir.error());
  Result<HostPath> host = drives_.resolve(*dir);
  if (!host.ok()) return fail<DirSearch>(host.error());
  if (!host->exists) return fail<DirSearch>(Error::path_not_found);

  host::Outcome<host::Listing*> listing = drives_.directories().listing(host->path);
  if (!listing.ok()) return fail<DirSearch>(listing, true);

  char wanted[11];
  name_template(name_part, wanted);
  const bool want_dirs = (attributes & attr::directory) != 0;
  std::vector<Candidate> matches;
  const std::vector<host::Listing::Entry>& entries = (*listing)->entries();
  for (size_t i : (*listing)->matching(std::string_view(wanted, 11), want_dirs, dir->parts.empty()))
    matches.push_back({entries[i].host_name, entries[i].dos_name});
  return search_of(host->path, matches, attributes);
}

Result<DirSearch> FileSystem::search_of(const std::string& host_dir, std::span<const Candidate> matches,
                                        uint8_t attributes) {
  const bool want_dirs = (attributes & attr::directory) != 0;
  std::vector<FindRecord> records;
  records.reserve(matches.size());
  for (const Candidate& entry : matches) {
    // Matches are looked at afresh: sizes and times are never taken from
    // the listing.
    host::Outcome<host::FileInfo> info = host_.info(host::join_host(host_dir, entry.host_name));
    if (!info.ok()) continue;  // vanished since the read
    uint8_t bits = attributes_of(entry.host_name, *info);
    if ((bits & attr::directory) && !want_dirs) continue;
    // Host names beginning with a dot are hidden files: listed only when
    // asked for, as DOS lists hidden files.
    if ((bits & attr::hidden) && !(attributes & attr::hidden)) continue;
    if (!info->is_directory() && !info->is_regular()) continue;

    FindRecord r;
    r.attributes = bits;
    DosStamp stamp = dos_stamp_of(host_, info->modified.seconds);
    r.date = stamp.date;
    r.time = stamp.time;
    r.size = static_cast<uint32_t>(std::min<int64_t>(info->size, 0xFFFFFFFF));
    r.name = std::string(entry.dos_name);
    records.push_back(std::move(r));
  }
  // Name order; every entry has a DOS name of its own.
  std::sort(records.begin(), records.end(), [](const FindRecord& a, const FindRecord& b) { return a.name < b.name; });
  if (records.empty()) return fail<DirSearch>(Error::file_not_found);
  return DirSearch(std::move(records));
}

}  // namespace dos
