#include "dos/host/directories.h"

#include <algorithm>
#include <cerrno>

#include "dos/devices.h"
#include "dos/names.h"

namespace dos::host {
namespace {

bool has_letter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

Listing listing_of(std::vector<DirEntry> entries) {
  Listing out;
  out.entries.reserve(entries.size());
  for (DirEntry& e : entries) {
    std::string dos = dos_name_of(e.name);
    out.entries.push_back({std::move(e.name), std::move(dos), e.type == FileType::directory});
  }
  return out;
}

bool same_state(const FileInfo& a, const FileInfo& b) {
  return a.same_file(b) && a.modified == b.modified && a.changed == b.changed;
}

}  // namespace

std::string dos_name_of(std::string_view host_name) {
  if (!is_valid_83_name(host_name) || device_named(host_name) != Device::none) return {};
  return dos_upper(host_name);
}

const Listing::Entry* Listing::find(std::string_view name) const {
  const Entry* best = nullptr;
  for (const Entry& e : entries) {
    if (e.host_name == name) return &e;
    if (dos_iequal(e.host_name, name) && (!best || e.host_name < best->host_name)) best = &e;
  }
  return best;
}

const std::vector<size_t>& Listing::matching(std::string_view pattern_template, bool directories, bool at_root) {
  for (const Matches& m : matches_) {
    if (m.pattern_template == pattern_template && m.directories == directories && m.at_root == at_root)
      return m.entries;
  }
  if (matches_.size() >= kPatternsKept) matches_.clear();
  Matches& found = matches_.emplace_back(Matches{std::string(pattern_template), directories, at_root, {}});
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.dos_name.empty()) continue;
    const bool dot_entry = e.dos_name == "." || e.dos_name == "..";
    if (dot_entry && (!directories || at_root)) continue;
    if (e.directory && !directories) continue;
    char tmpl[11];
    name_template(e.dos_name, tmpl);
    if (template_matches(pattern_template, std::string_view(tmpl, 11))) found.entries.push_back(i);
  }
  return found.entries;
}

std::optional<std::string> Directories::find(const std::string& dir, std::string_view name) const {
  if (host_.link_info(join_host(dir, name)).ok()) return std::string(name);
  // A name without letters has no other spelling, so a miss needs no read;
  // creating numbered names one by one in a large directory stays linear.
  if (!has_letter(name)) return std::nullopt;
  Outcome<std::vector<DirEntry>> entries = host_.list(dir);
  if (!entries.ok()) return std::nullopt;
  const Listing read = listing_of(std::move(*entries));
  const Listing::Entry* found = read.find(name);
  if (!found) return std::nullopt;
  return found->host_name;
}

Outcome<Listing*> Directories::listing(const std::string& dir) {
  Outcome<FileInfo> state = host_.info(dir);
  if (!state.ok()) return state.status();
  if (!state->is_directory()) return Outcome<Listing*>::failure(ENOTDIR);
  auto it = kept_.find(dir);
  if (it != kept_.end() && it->second.stable_ && same_state(it->second.state_, *state)) return &it->second;

  Outcome<std::vector<DirEntry>> entries = host_.list(dir);
  if (!entries.ok()) return entries.status();
  Listing read = listing_of(std::move(*entries));
  read.state_ = *state;
  const int64_t now = host_.real_time().seconds;
  auto quiet = [now](const Time& t) { return t.seconds + kQuietSeconds < now; };
  read.stable_ = quiet(state->modified) && quiet(state->changed);
  if (kept_.size() >= 16) kept_.clear();
  return &(kept_[dir] = std::move(read));
}

bool is_regular_file(Host& host, const std::string& path) {
  Outcome<FileInfo> info = host.info(path);
  return info.ok() && info->is_regular();
}

bool is_directory(Host& host, const std::string& path) {
  Outcome<FileInfo> info = host.info(path);
  return info.ok() && info->is_directory();
}

std::string join_host(std::string_view dir, std::string_view name) {
  std::string out(dir == "/" ? std::string_view() : dir);
  out += '/';
  out += name;
  return out;
}

std::string parent_of_host(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string_view base_of_host(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace dos::host
