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
  // Of (DOS name, host name) pairs; nothing when a host name cannot be
  // held (a line feed in it).
  static std::optional<NameRecord> of(std::vector<std::pair<std::string, std::string>> names);
  // Of a record's text; nothing when it is not one (names out of order or
  // twice, an empty name, a line cut short).
  static std::optional<NameRecord> parse(std::string text);

  const std::string& text() const { return text_; }
  size_t size() const { return lines_.size(); }
  // The host name of the entry that shows under `key`, a DOS name as
  // dos_name_key gives it (upper case); nothing when none does.
  std::optional<std::string> find(std::string_view key) const;
  // The DOS name the entry `host_name` shows under; nothing when it is not
  // recorded (a look through every name).
  std::optional<std::string> dos_name_of(std::string_view host_name) const;

 private:
  // Where a line's DOS name ends ("/" or its line feed) and where its line
  // feed is.
  struct Line {
    uint32_t start;
    uint32_t name_end;
    uint32_t end;
  };
  std::string_view dos_name_at(const Line& line) const;
  bool index();

  std::string text_;
  std::vector<Line> lines_;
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

// The header line of a record for `state` holding `count` names.
std::string name_record_header(const FileInfo& state, size_t count);

// The store of this user's programs, by the host's conventions: the service
// manager's cache directory ($CACHE_DIRECTORY, the first of them), else
// $XDG_CACHE_HOME/zymlan, else $HOME/.cache/zymlan; empty when none is set.
// Each must be an absolute path to count.
std::string name_store_directory(const std::vector<std::string>& env);

}  // namespace dos::host
