// Directories' DOS names kept on disk from one program to the next, so that
// a short-lived interpreter searching PATH finds a name in a large directory
// (/usr/bin) without reading it, and a miss there without a look at all.
//
// A record belongs to one state of one directory (its device, inode and
// modification and change stamps) and serves that state only; Directories
// records only listings read after the directory had been quiet, since the
// host stamps directories from a coarse clock. The store and its records
// are this user's alone: anything else found there is not read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/host/host.h"

namespace dos::host {

// The DOS names of one directory, each with the host entry it shows for.
// As text, a line a name in DOS's order: the DOS name, and after a "/"
// the host name where it is not the DOS name in lower case ("/" is in
// neither kind of name).
class NameRecord {
 public:
  // Of (DOS name, host name) pairs; nothing when they cannot make one (a
  // line feed in a host name, an empty name, a DOS name twice).
  static std::optional<NameRecord> of(std::vector<std::pair<std::string, std::string>> names);
  // Of the text a record made by `of` had, from `body` on (what comes
  // before is the caller's, as the store's header), taken as it stands:
  // the store takes only text that is byte for byte what it saved.
  static NameRecord saved(std::string text, size_t body);

  std::string_view text() const { return std::string_view(text_).substr(body_); }
  // The host name of the entry that shows under `key`, a DOS name as
  // dos_name_key gives it (upper case); nothing when none does. A binary
  // search of the text itself: a record is read to answer a name or two,
  // so nothing is built from it first.
  std::optional<std::string> find(std::string_view key) const;
  // The DOS name the entry `host_name` shows under; nothing when it is not
  // recorded (a look through every name).
  std::optional<std::string> dos_name_of(std::string_view host_name) const;

 private:
  // One line: its DOS name, and the host name after a "/" (empty where
  // there is none); `end` is where the next line starts.
  struct Line {
    std::string_view name;
    std::string_view host_name;
    size_t end = 0;
  };
  // The line that starts at `at`; nothing when it is cut short or its
  // form is not a record's.
  std::optional<Line> line_at(size_t at) const;
  // Whether every line is a record's, in DOS's order.
  bool check() const;

  std::string text_;
  size_t body_ = 0;
};

class NameStore {
 public:
  // Records larger than this are not read (such a directory is read).
  static constexpr int64_t kMaxRecordBytes = 4 << 20;

  // The store in host directory `dir`, made (mode 0700, with its missing
  // parents) where it is missing; none when it cannot be had, is not a
  // directory of this user's, or others may write to it.
  static std::unique_ptr<NameStore> open(Host& host, const std::string& dir);

  // The record of the directory exactly as `state` describes it; nothing
  // when there is none, or a broken one.
  std::optional<NameRecord> load(const FileInfo& state);
  // Records the directory as `state` describes it, whole or not at all; a
  // failure only leaves the record out.
  void save(const FileInfo& state, const NameRecord& record);

 private:
  NameStore(Host& host, std::string dir, uint32_t user) : host_(host), dir_(std::move(dir)), user_(user) {}
  std::string record_path(const FileInfo& state) const;

  Host& host_;
  std::string dir_;
  uint32_t user_;  // whose the store and its records must be
};

// The header line of a record for `state` whose names are `body`: the
// state, and a checksum of the body, so that a record damaged on disk (a
// block lost in a crash) is not read.
std::string name_record_header(const FileInfo& state, std::string_view body);

// The store of this user's programs, by the host's conventions: the service
// manager's cache directory ($CACHE_DIRECTORY, the first of them), else
// $XDG_CACHE_HOME/zymlan, else $HOME/.cache/zymlan; empty when none is set.
// Each must be an absolute path to count.
std::string name_store_directory(const std::vector<std::string>& env);

}  // namespace dos::host
