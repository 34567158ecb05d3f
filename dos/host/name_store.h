// What listings say of their rare names, kept on disk from one program to
// the next: the DOS names that only a directory's listing can place
// (Listing::other_spellings). With them a short-lived interpreter settles a
// miss in a large directory along PATH (/usr/bin) by two looks at the host
// instead of a read of the whole directory.
//
// A record belongs to one state of one directory (its device, inode and
// modification and change stamps) and serves that state only; Directories
// records only listings read after the directory had been quiet, since the
// host stamps directories from a coarse clock. The store and its records
// are this user's alone: anything else found there is not read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/host/host.h"

namespace dos::host {

class NameStore {
 public:
  // Records larger than this are not read (a directory with this many rare
  // names is read instead).
  static constexpr int64_t kMaxRecordBytes = 1 << 20;

  // The store in host directory `dir`, made (mode 0700, with its missing
  // parents) where it is missing; none when it cannot be had, is not a
  // directory of this user's, or others may write to it.
  static std::unique_ptr<NameStore> open(Host& host, const std::string& dir);

  // The names recorded for the directory exactly as `state` describes it,
  // sorted; nothing when there is no such record, or a broken one.
  std::optional<std::vector<std::string>> load(const FileInfo& state);
  // Records `names` (sorted) for the directory as `state` describes it,
  // whole or not at all; a failure only leaves the record out.
  void save(const FileInfo& state, const std::vector<std::string>& names);

 private:
  NameStore(Host& host, std::string dir) : host_(host), dir_(std::move(dir)) {}
  std::string record_path(const FileInfo& state) const;

  Host& host_;
  std::string dir_;
};

// The store of this user's programs, by the host's conventions: the service
// manager's cache directory ($CACHE_DIRECTORY, the first of them), else
// $XDG_CACHE_HOME/zymlan, else $HOME/.cache/zymlan; empty when none is set.
// Each must be an absolute path to count.
std::string name_store_directory(const std::vector<std::string>& env);

// The header line of a record for `state` holding `count` names.
std::string name_record_header(const FileInfo& state, size_t count);

}  // namespace dos::host
