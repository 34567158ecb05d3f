// The host's directories as DOS sees them: each directory's entries with
// the DOS name each one shows under, kept in step with the directory, and
// the one rule by which a DOS name finds its host entry.
//
// Every entry has one DOS name, unique in its directory (README: "How host
// names appear to DOS"): its own name (dos_names.h) where it has one and no
// case twin comes before it, else an alias. A DOS name reaches the entry
// that shows under it, whatever case it is given in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dos/host/dos_names.h"
#include "dos/host/host.h"
#include "dos/host/name_store.h"

namespace dos::host {

// The alias of a host name in a round (alias_of; tests give others).
using AliasFunction = std::string (*)(std::string_view host_name, uint32_t round);

// Rounds of aliases an entry tries before it is left without a DOS name
// (never listed, reached only by its exact host name).
inline constexpr uint32_t kAliasRounds = 64;

// The DOS names that a directory's entries show under, index for index:
// 1. Each entry with a name of its own keeps it; of case twins (entries of
//    the same own name) the one spelt in upper case keeps it, else the one
//    spelt in lower case, else the first in byte order.
// 2. Every other entry gets an alias, round by round: in each round every
//    entry still without a name takes its candidate of that round
//    (alias_of) unless the name is taken, or another entry wants it in the
//    same round; so a contested alias goes to neither, and an alias that a
//    board kept never leads to another file. The order of the entries never
//    matters.
std::vector<std::string> dos_names_of(const std::vector<std::string>& host_names, AliasFunction alias = alias_of);

// The entries of one host directory with their DOS names, as dos_names_of
// gives them, kept so while names arrive and leave.
class Listing {
 public:
  struct Entry {
    std::string host_name;
    std::string dos_name;  // empty: none was free
    bool directory = false;
    uint32_t round = 0;  // of its alias (0 for an own name)
  };

  explicit Listing(std::vector<DirEntry> entries = {}, AliasFunction alias = alias_of);

  // In no set order, every one named.
  const std::vector<Entry>& entries() {
    need_aliases();
    return entries_;
  }

  // The entry that a DOS name reaches: the one showing under it, the name
  // taken in any case; nullptr for none. A name that is no 8.3 name as given
  // first reaches the entry of that host name (in UTF-8) in any case, the
  // exact spelling first, else the first in byte order; failing that it is
  // cut to 8.3 as DOS cuts names.
  const Entry* find(std::string_view dos_name);
  // The entry of a host name; nullptr for none.
  const Entry* entry_of(std::string_view host_name);

  // Every entry that shows under a DOS name, for the name store; nothing
  // when one cannot be recorded.
  std::optional<NameRecord> record();

  // The listed entries whose DOS names match an 11-character wildcard
  // template, found once and kept in step with arrivals and departures;
  // `directories` takes directory entries (and "." and ".." away from a
  // drive's root).
  const std::vector<size_t>& matching(std::string_view pattern_template, bool directories, bool at_root);

  // A name that came into the directory, or left it; one already there,
  // or not there, changes nothing.
  void arrived(std::string host_name, bool directory);
  void left(std::string_view host_name);

 private:
  struct Matches {
    std::string pattern_template;
    bool directories = false;
    bool at_root = false;
    std::vector<size_t> entries;
    bool takes(const Entry& e) const;
  };
  static constexpr size_t kPatternsKept = 8;
  // Matches kept in step with departures one by one; longer lists are made
  // again when next asked for.
  static constexpr size_t kMatchesKeptInStep = 256;

  void name_all();
  void name_aliases();
  void need_aliases();
  void changed();
  std::optional<size_t> index_of(std::string_view host_name) const;
  const Entry* find_whole(std::string_view name);
  void add(std::string host_name, std::string dos_name, bool directory);

  AliasFunction alias_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> by_dos_;
  // The few exceptions that make an arrival or a departure reach further
  // than its own entry, so that it names every entry anew: own names that
  // case twins share, aliases that some entry had to pass over (taken or
  // contested), and entries left without a name.
  std::unordered_set<std::string> twinned_;
  std::unordered_set<std::string> passed_over_;
  size_t unnamed_ = 0;
  // Until something asks for an alias, the entries without an own name wait
  // for one, by host name.
  bool aliased_ = false;
  std::unordered_map<std::string, size_t> waiting_;
  std::vector<Matches> matches_;
  // Host names in code page 437's upper case, made when first needed and
  // dropped at every change.
  std::unordered_map<std::string, size_t> by_whole_;
  bool whole_made_ = false;
};

// What a DOS name reaches in a host directory as far as the host tells
// without reading the directory: the entry, its absence, or nothing yet
// (`settled` false: the listing must say). An 8.3 name is settled by its
// spellings in upper and then in lower case, being the case twins that keep
// the name, and settled absent when it has no other spelling (at most one
// letter with two cases, and no "~"). A name that is no 8.3 name as given
// is settled only by a host entry of exactly that spelling in UTF-8, as
// given or in lower case (a host name given whole).
struct Direct {
  bool settled = false;
  std::optional<std::string> host_name;
  FileType type = FileType::unknown;  // as the look that found it saw it, links not followed
};
Direct find_direct(Host& host, const std::string& dir, std::string_view name);

// Whether a watch sees every change on a file system of this type
// (statfs's magic number): those on this machine's own disks and memory,
// whose every change goes through this kernel. A network file system, or a
// FUSE one, may change without a word; unknown types are not trusted.
bool watch_sees_every_change(int64_t file_system_type);

class Directories {
 public:
  // Where no watch reports every change (a network file system, or no
  // watch to be had), a listing is reused only while the directory's stamps
  // show it unchanged and only when it had been quiet this long before it
  // was read: the host stamps directories from a coarse clock, so a name
  // added in the same tick as the read could leave the stamps as they were.
  static constexpr int kQuietSeconds = 2;
  static constexpr size_t kKept = 16;

  // With `watch`, listings are kept in step by the host's change events
  // where those report every change; else only by the stamps.
  explicit Directories(Host& host, bool watch = false) : host_(host), watch_(watch) {}
  ~Directories();
  Directories(const Directories&) = delete;
  Directories& operator=(const Directories&) = delete;

  Host& host() const { return host_; }

  // Records in `store` every listing read after a quiet moment, and finds
  // names by the records of directories as they were then.
  void keep_names_in(std::unique_ptr<NameStore> store) { store_ = std::move(store); }

  // The host entry of `dir` that the DOS name `name` reaches, as the host
  // spells it; nothing when none does: find_direct, else what is known of
  // the directory, else the listing. `type`, where given, is the entry's
  // type as the look that found it saw it (links not followed), unknown
  // when no look at the entry itself found it.
  std::optional<std::string> find(const std::string& dir, std::string_view name, FileType* type = nullptr);

  // What `name` reaches in `dir` (which `state` describes) as far as can be
  // told without reading the directory: for an 8.3 name a listing kept
  // current, else the store's record of the directory in that state, which
  // settle it without a look at the host; else find_direct.
  Direct find_settled(const std::string& dir, const FileInfo& state, std::string_view name);

  // The DOS name that the entry `host_name` of `dir` shows under; for a
  // name that is not there, the one it would have by itself.
  std::string dos_name(const std::string& dir, std::string_view host_name);

  // The listing of `dir`, current: kept in step by a watch where watches are
  // wanted and the host's watch sees every change to the directory, else
  // read again when the directory's stamps moved or it had not been quiet.
  // The pointer stays valid until the next call. ENOTDIR for a file.
  Outcome<Listing*> listing(const std::string& dir);

  // Whether the listing of `dir` is kept in step by a watch now, so that
  // reading it costs no look at the directory.
  bool kept_by_watch(const std::string& dir);
  // Forgets what is kept of `dir`: the next listing reads it again.
  void forget(const std::string& dir);

 private:
  struct Kept {
    FileInfo state;
    Listing listing;
    bool stable = false;  // read after a quiet moment
    int watch = -1;       // kept in step by this watch
  };

  void take_events();
  // The kept listing of the directory `state` describes; nullptr for none.
  Kept* kept_of(const FileInfo& state);
  void drop(size_t index);
  int watch_fd();
  // The kept listing of `dir` in `state` when it is current without a look
  // at the directory; nullptr for none.
  Listing* current(const FileInfo& state);
  // The store's record of the directory in `state`; nullptr for none.
  const NameRecord* recorded(const FileInfo& state);
  struct Recorded {
    FileInfo state;
    std::optional<NameRecord> names;  // nothing: no record
  };
  // What is known of the record of the directory in `state` (a store is
  // kept), read from the store when first asked for.
  Recorded& record_of(const FileInfo& state);
  // What a kept listing or a record says of the 8.3 name `key`, without a
  // look at the host; unsettled when neither is there.
  Direct known(const FileInfo& state, std::string_view key);

  Host& host_;
  bool watch_ = false;
  int watch_fd_ = -1;
  bool watch_tried_ = false;
  std::vector<std::unique_ptr<Kept>> kept_;  // least recently used first
  std::unique_ptr<NameStore> store_;
  std::vector<Recorded> recorded_;  // newest last
};

// What a host path names, following links; false when it cannot be told.
bool is_regular_file(Host& host, const std::string& path);
bool is_directory(Host& host, const std::string& path);

// `name` inside host directory `dir` ("/" and "" are the root).
std::string join_host(std::string_view dir, std::string_view name);
// The directory a host path is in ("/" for the root's entries).
std::string parent_of_host(std::string_view path);
// The last component of a host path.
std::string_view base_of_host(std::string_view path);

}  // namespace dos::host
