// The host's directories as DOS sees them: each directory's entries with
// the DOS name each one shows under, kept while the directory stays as it
// was, and the one rule by which a DOS name finds its host entry.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/host/host.h"

namespace dos::host {

// The DOS name a host entry shows under in listings, or empty for one
// that DOS never lists (it is still reached by its exact name): a valid
// 8.3 name in upper case; never a device's name, which the device answers.
std::string dos_name_of(std::string_view host_name);

// The entries of one host directory.
struct Listing {
  struct Entry {
    std::string host_name;
    std::string dos_name;  // empty: never listed
    bool directory = false;
  };
  std::vector<Entry> entries;  // in the host's order

  // The entry a DOS name reaches: the host name spelt exactly so wins,
  // else the first that matches without regard to case, in name order.
  const Entry* find(std::string_view name) const;

  // The listed entries whose DOS names match an 11-character wildcard
  // template, found once per listing; `directories` takes directory
  // entries (and "." and ".." away from a drive's root).
  const std::vector<size_t>& matching(std::string_view pattern_template, bool directories, bool at_root);

 private:
  friend class Directories;
  struct Matches {
    std::string pattern_template;
    bool directories = false;
    bool at_root = false;
    std::vector<size_t> entries;
  };
  static constexpr size_t kPatternsKept = 8;
  std::vector<Matches> matches_;
  FileInfo state_;
  bool stable_ = false;
};

class Directories {
 public:
  // A listing is reused only when its directory had been quiet this long
  // before it was read: the host stamps directories from a coarse clock,
  // so a name added in the same tick as the read could leave the stamps
  // as they were.
  static constexpr int kQuietSeconds = 2;

  explicit Directories(Host& host) : host_(host) {}
  Directories(const Directories&) = delete;
  Directories& operator=(const Directories&) = delete;

  Host& host() const { return host_; }

  // The entry of `dir` that the DOS name `name` reaches (see
  // Listing::find), as the host spells it; nothing when none does.
  std::optional<std::string> find(const std::string& dir, std::string_view name) const;

  // The listing of `dir`, reused while the directory's stamps show that
  // nothing was added, removed or renamed in it since a quiet moment. The
  // pointer stays valid until the next call. ENOTDIR for a file.
  Outcome<Listing*> listing(const std::string& dir);

 private:
  Host& host_;
  std::unordered_map<std::string, Listing> kept_;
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
