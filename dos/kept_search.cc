#include "dos/kept_search.h"

#include <vector>

#include "dos/host/directories.h"

namespace dos {
namespace {

// "R:\REQ\Lan*.Req" -> "R:\REQ\" and "Lan*.Req".
std::pair<std::string, std::string> split_pattern(const std::string& pattern) {
  size_t cut = pattern.find_last_of("\\/");
  if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
  if (cut == std::string::npos) return {std::string(), pattern};
  return {pattern.substr(0, cut + 1), pattern.substr(cut + 1)};
}

}  // namespace

KeptSearch::KeptSearch(FileSystem& files, std::string pattern, uint8_t attributes)
    : files_(files), pattern_(std::move(pattern)), attributes_(attributes), watch_(files.host(), true) {
  template_ = name_template(split_pattern(pattern_).second);
}

bool KeptSearch::follow() {
  followed_ = true;
  auto [dir_part, name_part] = split_pattern(pattern_);
  Result<DosPath> dir = files_.drives().absolute(dir_part.empty() ? std::string(".") : dir_part);
  Result<HostPath> host = dir.ok() ? files_.drives().resolve(*dir) : Result<HostPath>::failure(dir.error());
  host_dir_ = host.ok() && host->exists ? host->path : std::string();
  at_root_ = dir.ok() && dir->parts.empty();
  return watch_.follow(host_dir_);
}

bool KeptSearch::take_changes() {
  DirectoryWatch::Changes changes = watch_.take_changes();
  bool arrived = changes.lost;
  for (const host::WatchEvent& e : changes.events) {
    if (arrived) break;
    if (e.kind == host::WatchEvent::Kind::left) continue;
    // The name it shows under: a case twin or an alias may make it another
    // than its own.
    const std::string dos_name = files_.drives().directories().dos_name(host_dir_, e.name);
    arrived = !dos_name.empty() && template_matches(template_, name_template(dos_name));
  }
  return arrived;
}

void KeptSearch::refresh() {
  if (!host_dir_.empty()) files_.drives().directories().forget(host_dir_);
}

Result<DirSearch> KeptSearch::find_first() {
  if (!followed_) follow();
  followed_ = false;
  take_changes();
  // Where it is known, the directory is not looked for again.
  if (host_dir_.empty()) return files_.find_first(pattern_, attributes_);
  host::Outcome<host::Listing*> listing = files_.drives().directories().listing(host_dir_);
  if (!listing.ok()) return files_.find_first(pattern_, attributes_);
  const std::vector<host::Listing::Entry>& entries = (*listing)->entries();
  std::vector<FileSystem::Candidate> matches;
  for (size_t i : (*listing)->matching(template_, (attributes_ & attr::directory) != 0, at_root_))
    matches.push_back({entries[i].host_name, entries[i].dos_name});
  return files_.search_of(host_dir_, matches, attributes_);
}

bool KeptSearch::kept() const {
  return !host_dir_.empty() && files_.drives().directories().kept_by_watch(host_dir_);
}

}  // namespace dos
