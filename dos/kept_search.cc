#include "dos/kept_search.h"

#include <vector>

namespace dos {
namespace {

// statfs magic numbers of the file systems whose every change this kernel
// makes, and so tells a watch of.
constexpr int64_t kLocalFileSystems[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // XFS
    0x9123683E,  // Btrfs
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0x2FC12FC1,  // ZFS
    0xF2F52010,  // F2FS
    0x52654973,  // ReiserFS
    0x3153464A,  // JFS
    0xCA451A4E,  // bcachefs
    0x794C7630,  // overlayfs
    0x4D44,      // FAT
    0x2011BAB0,  // exFAT
    0x5346544E,  // NTFS
    0x482B,      // HFS+
    0x3434,      // NILFS
};

// "R:\REQ\Lan*.Req" -> "R:\REQ\" and "Lan*.Req".
std::pair<std::string, std::string> split_pattern(const std::string& pattern) {
  size_t cut = pattern.find_last_of("\\/");
  if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
  if (cut == std::string::npos) return {std::string(), pattern};
  return {pattern.substr(0, cut + 1), pattern.substr(cut + 1)};
}

}  // namespace

bool watch_sees_every_change(int64_t file_system_type) {
  for (const int64_t type : kLocalFileSystems) {
    if (type == file_system_type) return true;
  }
  return false;
}

KeptSearch::KeptSearch(FileSystem& files, std::string pattern, uint8_t attributes)
    : files_(files), pattern_(std::move(pattern)), attributes_(attributes), watch_(files.host(), true) {
  auto [dir, name] = split_pattern(pattern_);
  directory_ = dir.empty() ? std::string(".") : dir;
  template_ = name_template(name);
}

bool KeptSearch::follow() {
  followed_ = true;
  Result<DosPath> dir = files_.drives().absolute(directory_);
  Result<HostPath> host = dir.ok() ? files_.drives().resolve(*dir) : Result<HostPath>::failure(dir.error());
  host_dir_ = host.ok() && host->exists ? host->path : std::string();
  at_root_ = dir.ok() && dir->parts.empty();
  if (!watch_.follow(host_dir_)) return false;
  // A new watch: the names are read afresh, and only a file system that
  // shows every change lets them be kept from its events.
  seeded_ = false;
  host::Outcome<host::FileSystemInfo> fs = files_.host().file_system(host_dir_);
  trusted_fs_ = fs.ok() && watch_sees_every_change(fs->type);
  return true;
}

bool KeptSearch::matches(const std::string& host_name) {
  const host::Listing::Entry* entry = listing_.entry_of(host_name);
  return entry && !entry->dos_name.empty() && template_matches(template_, name_template(entry->dos_name));
}

bool KeptSearch::take_changes() {
  DirectoryWatch::Changes changes = watch_.take_changes();
  if (changes.lost) seeded_ = false;
  bool arrived = changes.lost;
  for (host::WatchEvent& e : changes.events) {
    if (e.kind == host::WatchEvent::Kind::left) {
      listing_.left(e.name);
      continue;
    }
    if (e.kind == host::WatchEvent::Kind::arrived) listing_.arrived(e.name, false);
    // Without the names, any arrival may be a match.
    if (!seeded_ || matches(e.name)) arrived = true;
  }
  return arrived;
}

bool KeptSearch::seed() {
  host::Outcome<host::Listing*> listing = files_.drives().directories().listing(host_dir_);
  if (!listing.ok()) return false;
  listing_ = **listing;
  return true;
}

Result<DirSearch> KeptSearch::find_first() {
  kept_ = false;
  if (!followed_) follow();
  followed_ = false;
  take_changes();
  if (host_dir_.empty() || !watch_.watching() || !trusted_fs_) return files_.find_first(pattern_, attributes_);
  // The watch was set up before the names are read, so nothing that
  // happens from here on is missed.
  if (!seeded_) seeded_ = seed();
  if (!seeded_) return files_.find_first(pattern_, attributes_);
  kept_ = true;
  const std::vector<size_t>& found = listing_.matching(template_, (attributes_ & attr::directory) != 0, at_root_);
  const std::vector<host::Listing::Entry>& entries = listing_.entries();
  std::vector<FileSystem::Candidate> matches;
  matches.reserve(found.size());
  for (size_t i : found) matches.push_back({entries[i].host_name, entries[i].dos_name});
  return files_.search_of(host_dir_, matches, attributes_);
}

}  // namespace dos
