#include "dos/host/directories.h"

#include <algorithm>
#include <cerrno>

#include "dos/cp437_case.h"
#include "dos/names.h"

namespace dos::host {
namespace {

bool same_state(const FileInfo& a, const FileInfo& b) {
  return a.same_file(b) && a.modified == b.modified && a.changed == b.changed;
}

// Which of a group of case twins keeps the name: the spelling in upper
// case, then the one in lower case, then the others in byte order.
int keeping_rank(const std::string& host_name, const std::string& own) {
  if (host_name == host_spelling(own)) return 0;
  if (host_name == host_spelling(cp437_lower(own))) return 1;
  return 2;
}

// True when a DOS name could show for a host entry not spelt in its upper
// or lower case: a letter with two cases in another mix, or an alias.
bool has_other_spellings(std::string_view key) {
  int cased = 0;
  for (char c : key) {
    if (c == '~') return true;
    const auto b = static_cast<uint8_t>(c);
    if (cp437_lower(b) != b) ++cased;
  }
  return cased > 1;  // with one, upper and lower case are all there is
}

// File systems on this machine's own disks and memory.
constexpr int64_t kLocalFileSystems[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // XFS
    0x9123683E,  // Btrfs
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0xF2F52010,  // F2FS
    0x2FC12FC1,  // ZFS
    0xCA451A4E,  // bcachefs
    0x3153464A,  // JFS
    0x52654973,  // ReiserFS
    0x4D44,      // FAT
    0x2011BAB0,  // exFAT
    0x7366746E,  // NTFS (ntfs3)
    0x5346544E,  // NTFS (the older driver)
    0x482B,      // HFS+
    0x3434,      // NILFS
    0x794C7630,  // overlay
};

bool watched_fully(Host& host, const std::string& dir) {
  Outcome<FileSystemInfo> fs = host.file_system(dir);
  return fs.ok() && watch_sees_every_change(fs->type);
}

// The DOS name key of `name` when it is an 8.3 name as given, in any case;
// nothing for a host name given whole.
std::optional<std::string> key_as_given(std::string_view name) {
  std::optional<std::string> key = dos_name_key(name);
  if (!key || *key != cp437_upper(name)) return std::nullopt;
  return key;
}

// The entry's type, links not followed; nothing when it is not there.
std::optional<FileType> entry_type(Host& host, const std::string& dir, const std::string& name) {
  Outcome<FileInfo> info = host.link_info(join_host(dir, name));
  if (!info.ok()) return std::nullopt;
  return info->type;
}

}  // namespace

std::vector<std::string> dos_names_of(const std::vector<std::string>& host_names, AliasFunction alias) {
  std::vector<DirEntry> entries;
  entries.reserve(host_names.size());
  for (const std::string& name : host_names) entries.push_back({name, FileType::unknown});
  Listing listing(std::move(entries), alias);
  std::vector<std::string> out;
  out.reserve(host_names.size());
  for (const Listing::Entry& e : listing.entries()) out.push_back(e.dos_name);
  return out;
}

Listing::Listing(std::vector<DirEntry> entries, AliasFunction alias) : alias_(alias) {
  entries_.reserve(entries.size());
  for (DirEntry& e : entries) entries_.push_back({std::move(e.name), {}, e.type == FileType::directory});
  name_all();
}

void Listing::name_all() {
  by_dos_.clear();
  twinned_.clear();
  passed_over_.clear();
  waiting_.clear();
  unnamed_ = 0;
  matches_.clear();
  changed();
  by_dos_.reserve(entries_.size());

  // Own names first: of case twins one keeps it.
  std::vector<std::optional<std::string>> own(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    e.dos_name.clear();
    e.round = 0;
    own[i] = own_dos_name(e.host_name);
    if (!own[i]) continue;
    auto [it, fresh] = by_dos_.try_emplace(*own[i], i);
    if (fresh) continue;
    twinned_.insert(*own[i]);
    const std::string& holder = entries_[it->second].host_name;
    const int rank = keeping_rank(e.host_name, *own[i]);
    const int holder_rank = keeping_rank(holder, *own[i]);
    if (rank < holder_rank || (rank == holder_rank && e.host_name < holder)) it->second = i;
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (own[i] && by_dos_.at(*own[i]) == i) {
      entries_[i].dos_name = std::move(*own[i]);
    } else {
      waiting_.emplace(entries_[i].host_name, i);
    }
  }
  if (aliased_) name_aliases();
}

// Aliases, round by round: a candidate that two entries want, or that is
// taken, goes to neither of them. Made only once something asks for an
// alias: a lookup of an own name needs none, since every alias holds a "~"
// and gives way to every own name.
void Listing::name_aliases() {
  aliased_ = true;
  std::vector<size_t> waiting;
  waiting.reserve(waiting_.size());
  for (const auto& [host_name, i] : waiting_) waiting.push_back(i);
  waiting_.clear();
  for (uint32_t round = 0; round < kAliasRounds && !waiting.empty(); ++round) {
    constexpr size_t kContested = static_cast<size_t>(-1);
    std::unordered_map<std::string, size_t> wanted;
    wanted.reserve(waiting.size());
    std::vector<std::string> candidates;
    candidates.reserve(waiting.size());
    for (size_t i : waiting) {
      candidates.push_back(alias_(entries_[i].host_name, round));
      auto [it, fresh] = wanted.try_emplace(candidates.back(), i);
      if (!fresh) it->second = kContested;
    }
    std::vector<size_t> refused;
    for (size_t n = 0; n < waiting.size(); ++n) {
      const size_t i = waiting[n];
      std::string& alias = candidates[n];
      if (wanted.at(alias) == i && by_dos_.try_emplace(alias, i).second) {
        entries_[i].dos_name = std::move(alias);
        entries_[i].round = round;
      } else {
        passed_over_.insert(std::move(alias));
        refused.push_back(i);
      }
    }
    waiting = std::move(refused);
  }
  unnamed_ = waiting.size();
  for (size_t i : waiting) entries_[i].round = kAliasRounds;
}

void Listing::need_aliases() {
  if (!aliased_) name_aliases();
}

std::optional<size_t> Listing::index_of(std::string_view host_name) const {
  auto held_by = [&](const std::string& dos_name) {
    auto it = by_dos_.find(dos_name);
    return it != by_dos_.end() && entries_[it->second].host_name == host_name ? std::optional<size_t>(it->second)
                                                                              : std::nullopt;
  };
  const std::optional<std::string> own = own_dos_name(host_name);
  if (own) {
    if (std::optional<size_t> at = held_by(*own)) return at;
    // Without a twin it would hold its own name.
    if (!twinned_.count(*own)) return std::nullopt;
  }
  if (!aliased_) {
    auto it = waiting_.find(std::string(host_name));
    return it == waiting_.end() ? std::nullopt : std::optional<size_t>(it->second);
  }
  for (uint32_t round = 0; round < kAliasRounds; ++round) {
    const std::string alias = alias_(host_name, round);
    if (std::optional<size_t> at = held_by(alias)) return at;
    if (!passed_over_.count(alias)) break;  // it never went past this one
  }
  if (unnamed_ > 0) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].dos_name.empty() && entries_[i].host_name == host_name) return i;
    }
  }
  return std::nullopt;
}

const Listing::Entry* Listing::find_whole(std::string_view name) {
  if (std::optional<size_t> at = index_of(host_spelling(name))) return &entries_[*at];
  if (!whole_made_) {
    whole_made_ = true;
    by_whole_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
      auto [it, fresh] = by_whole_.try_emplace(cp437_upper(decoded_name(entries_[i].host_name)), i);
      if (!fresh && entries_[i].host_name < entries_[it->second].host_name) it->second = i;
    }
  }
  auto it = by_whole_.find(cp437_upper(name));
  return it == by_whole_.end() ? nullptr : &entries_[it->second];
}

const Listing::Entry* Listing::find(std::string_view dos_name) {
  std::optional<std::string> key = dos_name_key(dos_name);
  if (!key || *key != cp437_upper(dos_name)) {
    if (const Entry* whole = find_whole(dos_name)) return whole;
  }
  if (!key) return nullptr;
  if (key->find('~') != std::string::npos) need_aliases();
  auto it = by_dos_.find(*key);
  return it == by_dos_.end() ? nullptr : &entries_[it->second];
}

std::optional<NameRecord> Listing::record() {
  need_aliases();
  std::vector<std::pair<std::string, std::string>> names;
  names.reserve(entries_.size());
  for (const Entry& e : entries_) {
    if (!e.dos_name.empty()) names.emplace_back(e.dos_name, e.host_name);
  }
  return NameRecord::of(std::move(names));
}

void Listing::changed() {
  if (!whole_made_) return;
  by_whole_.clear();
  whole_made_ = false;
}

bool Listing::Matches::takes(const Entry& e) const {
  if (e.dos_name.empty()) return false;
  const bool dot_entry = e.dos_name == "." || e.dos_name == "..";
  if (dot_entry && (!directories || at_root)) return false;
  if (e.directory && !directories) return false;
  char tmpl[11];
  name_template(e.dos_name, tmpl);
  return template_matches(pattern_template, std::string_view(tmpl, 11));
}

const Listing::Entry* Listing::entry_of(std::string_view host_name) {
  const std::optional<size_t> at = index_of(host_name);
  if (at && entries_[*at].dos_name.empty() && !aliased_) {
    name_aliases();
    return entry_of(host_name);
  }
  return at ? &entries_[*at] : nullptr;
}

void Listing::add(std::string host_name, std::string dos_name, bool directory) {
  by_dos_.emplace(dos_name, entries_.size());
  entries_.push_back({std::move(host_name), std::move(dos_name), directory});
  for (Matches& m : matches_) {
    if (m.takes(entries_.back())) m.entries.push_back(entries_.size() - 1);
  }
}

// An arrival names only itself while the name it takes is free and no
// entry was ever refused it; one that meets a taken name (a case twin, an
// alias like another) names all anew.
void Listing::arrived(std::string host_name, bool directory) {
  if (index_of(host_name)) return;
  changed();
  std::optional<std::string> own = own_dos_name(host_name);
  if (!own && !aliased_) {
    waiting_.emplace(host_name, entries_.size());
    entries_.push_back({std::move(host_name), {}, directory});
    return;
  }
  std::string name = own ? std::move(*own) : alias_(host_name, 0);
  if (!by_dos_.count(name) && (own || !passed_over_.count(name))) {
    add(std::move(host_name), std::move(name), directory);
    return;
  }
  entries_.push_back({std::move(host_name), {}, directory});
  name_all();
}

// A departure frees its name. When another entry had to pass over that
// name, or this one had to pass over others, or it shared its own name with
// a twin, all are named anew.
void Listing::left(std::string_view host_name) {
  const std::optional<size_t> at = index_of(host_name);
  if (!at) return;
  changed();
  Entry& gone = entries_[*at];
  const std::optional<std::string> own = own_dos_name(host_name);
  // Waiting for an alias, it holds nothing yet.
  const bool waiting = !aliased_ && gone.dos_name.empty();
  const bool reaches_further = (gone.dos_name.empty() && !waiting) || gone.round > 0 ||
                               passed_over_.count(gone.dos_name) || (own && twinned_.count(*own));
  if (waiting) waiting_.erase(gone.host_name);
  if (!gone.dos_name.empty()) by_dos_.erase(gone.dos_name);
  // The kept matches lose the entry, and the last entry moves into its
  // place; a long list of matches is made again when next asked for.
  const size_t last = entries_.size() - 1;
  std::erase_if(matches_, [](const Matches& m) { return m.entries.size() > kMatchesKeptInStep; });
  for (Matches& m : matches_) {
    std::erase(m.entries, *at);
    std::replace(m.entries.begin(), m.entries.end(), last, *at);
  }
  if (*at != last) {
    gone = std::move(entries_.back());
    if (!gone.dos_name.empty()) by_dos_[gone.dos_name] = *at;
    if (auto it = waiting_.find(gone.host_name); it != waiting_.end()) it->second = *at;
  }
  entries_.pop_back();
  if (reaches_further) name_all();
}

const std::vector<size_t>& Listing::matching(std::string_view pattern_template, bool directories, bool at_root) {
  need_aliases();
  for (const Matches& m : matches_) {
    if (m.pattern_template == pattern_template && m.directories == directories && m.at_root == at_root)
      return m.entries;
  }
  if (matches_.size() >= kPatternsKept) matches_.clear();
  Matches& found = matches_.emplace_back(Matches{std::string(pattern_template), directories, at_root, {}});
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (found.takes(entries_[i])) found.entries.push_back(i);
  }
  return found.entries;
}

bool watch_sees_every_change(int64_t file_system_type) {
  return std::find(std::begin(kLocalFileSystems), std::end(kLocalFileSystems), file_system_type) !=
         std::end(kLocalFileSystems);
}

Directories::~Directories() {
  if (watch_fd_ >= 0) (void)host_.close(watch_fd_);
}

int Directories::watch_fd() {
  if (!watch_tried_) {
    watch_tried_ = true;
    if (Outcome<int> fd = host_.open_watch(); fd.ok()) watch_fd_ = *fd;
  }
  return watch_fd_;
}

void Directories::drop(size_t index) {
  if (kept_[index]->watch >= 0) (void)host_.remove_watch(watch_fd_, kept_[index]->watch);
  kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Directories::take_events() {
  if (watch_fd_ < 0 || kept_.empty()) return;
  Outcome<std::vector<WatchEvent>> events = host_.take_watch_events(watch_fd_);
  auto drop_watched = [this] {
    for (size_t i = kept_.size(); i-- > 0;) {
      if (kept_[i]->watch >= 0) drop(i);
    }
  };
  // Unread or lost events may have held anything.
  if (!events.ok()) return drop_watched();
  for (WatchEvent& e : *events) {
    if (e.kind == WatchEvent::Kind::overflow) {
      drop_watched();
      continue;
    }
    auto it = std::find_if(kept_.begin(), kept_.end(), [&](const auto& k) { return k->watch == e.watch; });
    if (it == kept_.end()) continue;
    switch (e.kind) {
      case WatchEvent::Kind::arrived: (*it)->listing.arrived(std::move(e.name), false); break;
      case WatchEvent::Kind::left: (*it)->listing.left(e.name); break;
      case WatchEvent::Kind::gone: drop(static_cast<size_t>(it - kept_.begin())); break;
      case WatchEvent::Kind::written:
      case WatchEvent::Kind::overflow: break;
    }
  }
}

Directories::Kept* Directories::kept_of(const FileInfo& state) {
  for (const std::unique_ptr<Kept>& k : kept_) {
    if (k->state.same_file(state)) return k.get();
  }
  return nullptr;
}

bool Directories::kept_by_watch(const std::string& dir) {
  Outcome<FileInfo> state = host_.info(dir);
  if (!state.ok()) return false;
  take_events();
  const Kept* k = kept_of(*state);
  return k && k->watch >= 0;
}

void Directories::forget(const std::string& dir) {
  Outcome<FileInfo> state = host_.info(dir);
  if (!state.ok()) return;
  for (size_t i = 0; i < kept_.size(); ++i) {
    if (kept_[i]->state.same_file(*state)) return drop(i);
  }
}

Outcome<Listing*> Directories::listing(const std::string& dir) {
  Outcome<FileInfo> state = host_.info(dir);
  if (!state.ok()) return state.status();
  if (!state->is_directory()) return Outcome<Listing*>::failure(ENOTDIR);
  take_events();
  for (size_t i = 0; i < kept_.size(); ++i) {
    Kept& k = *kept_[i];
    if (!k.state.same_file(*state)) continue;
    if (k.watch >= 0 || (k.stable && same_state(k.state, *state))) {
      k.state = *state;
      // Last to go: the request directory, looked at every poll, stays
      // however many other directories are read.
      std::rotate(kept_.begin() + static_cast<std::ptrdiff_t>(i), kept_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  kept_.end());
      return &kept_.back()->listing;
    }
    drop(i);
    break;
  }

  // Watched from before the read: what changes during it comes as events.
  int watch = -1;
  if (watch_ && watch_fd() >= 0 && watched_fully(host_, dir)) {
    if (Outcome<int> added = host_.add_watch(watch_fd_, dir, true); added.ok()) watch = *added;
  }
  Outcome<std::vector<DirEntry>> entries = host_.list(dir);
  if (!entries.ok()) {
    if (watch >= 0) (void)host_.remove_watch(watch_fd_, watch);
    return entries.status();
  }
  if (kept_.size() >= kKept) drop(0);
  auto kept = std::make_unique<Kept>();
  kept->state = *state;
  kept->listing = Listing(std::move(*entries));
  kept->watch = watch;
  const int64_t now = host_.real_time().seconds;
  auto quiet = [now](const Time& t) { return t.seconds + kQuietSeconds < now; };
  kept->stable = quiet(state->modified) && quiet(state->changed);
  if (kept->stable && store_) {
    if (Recorded& record = record_of(*state); !record.names) {
      record.names = kept->listing.record();
      if (record.names) store_->save(*state, *record.names);
    }
  }
  kept_.push_back(std::move(kept));
  return &kept_.back()->listing;
}

Listing* Directories::current(const FileInfo& state) {
  take_events();
  for (const std::unique_ptr<Kept>& k : kept_) {
    if (k->state.same_file(state) && (k->watch >= 0 || (k->stable && same_state(k->state, state))))
      return &k->listing;
  }
  return nullptr;
}

const NameRecord* Directories::recorded(const FileInfo& state) {
  if (!store_) return nullptr;
  const std::optional<NameRecord>& names = record_of(state).names;
  return names ? &*names : nullptr;
}

Directories::Recorded& Directories::record_of(const FileInfo& state) {
  for (Recorded& r : recorded_) {
    if (same_state(r.state, state)) return r;
  }
  // A record found missing stays so for this state of the directory.
  if (recorded_.size() >= kKept) recorded_.erase(recorded_.begin());
  recorded_.push_back({state, store_->load(state)});
  return recorded_.back();
}

Direct Directories::find_settled(const std::string& dir, const FileInfo& state, std::string_view name) {
  if (const std::optional<std::string> key = key_as_given(name)) {
    if (Direct d = known(state, *key); d.settled) return d;
  }
  return find_direct(host_, dir, name);
}

Direct Directories::known(const FileInfo& state, std::string_view key) {
  if (Listing* kept = current(state)) {
    const Listing::Entry* e = kept->find(key);
    return {true, e ? std::optional<std::string>(e->host_name) : std::nullopt};
  }
  if (const NameRecord* record = recorded(state)) return {true, record->find(key)};
  return {};
}

Direct find_direct(Host& host, const std::string& dir, std::string_view name) {
  if (name == "." || name == "..") return {true, std::string(name), FileType::directory};
  auto look = [&](std::string spelling) -> std::optional<Direct> {
    std::optional<FileType> type = entry_type(host, dir, spelling);
    if (!type) return std::nullopt;
    return Direct{true, std::move(spelling), *type};
  };
  const std::optional<std::string> key = dos_name_key(name);
  if (!key || *key != cp437_upper(name)) {
    // A host name given whole, in another case only the listing can tell;
    // then its 8.3 form.
    std::string whole = host_spelling(name);
    std::string lower = host_spelling(cp437_lower(name));
    if (std::optional<Direct> found = look(whole)) return *found;
    if (lower != whole) {
      if (std::optional<Direct> found = look(std::move(lower))) return *found;
    }
    return {};
  }
  std::string upper = host_spelling(*key);
  std::string lower = host_spelling(cp437_lower(*key));
  if (std::optional<Direct> found = look(upper)) return *found;
  if (lower != upper) {
    if (std::optional<Direct> found = look(std::move(lower))) return *found;
  }
  if (!has_other_spellings(*key)) return {true, std::nullopt};
  return {};
}

std::optional<std::string> Directories::find(const std::string& dir, std::string_view name, FileType* type) {
  Direct direct = find_direct(host_, dir, name);
  if (type) *type = direct.type;
  if (!direct.settled && store_) {
    // An 8.3 name that the looks left open may be settled by a record.
    if (const std::optional<std::string> key = key_as_given(name)) {
      if (Outcome<FileInfo> state = host_.info(dir); state.ok()) direct = known(*state, *key);
    }
  }
  if (direct.settled) return std::move(direct.host_name);
  Outcome<Listing*> listing = this->listing(dir);
  if (!listing.ok()) return std::nullopt;
  const Listing::Entry* found = (*listing)->find(name);
  if (!found) return std::nullopt;
  return found->host_name;
}

std::string Directories::dos_name(const std::string& dir, std::string_view host_name) {
  const std::optional<std::string> own = own_dos_name(host_name);
  if (own) {
    // The spellings in upper and in lower case keep their names before any
    // twin, so only another spelling needs the listing.
    if (host_name == host_spelling(*own)) return *own;
    if (host_name == host_spelling(cp437_lower(*own)) && !entry_type(host_, dir, host_spelling(*own))) return *own;
  }
  if (store_) {
    Outcome<FileInfo> state = host_.info(dir);
    const NameRecord* record = state.ok() && !current(*state) ? recorded(*state) : nullptr;
    if (record) {
      if (std::optional<std::string> name = record->dos_name_of(host_name)) return *name;
    }
  }
  if (Outcome<Listing*> listing = this->listing(dir); listing.ok()) {
    if (const Listing::Entry* e = (*listing)->entry_of(host_name); e && !e->dos_name.empty()) return e->dos_name;
  }
  return own ? *own : alias_of(host_name, 0);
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
