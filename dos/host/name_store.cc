#include "dos/host/name_store.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <span>

#include "dos/cp437_case.h"
#include "dos/host/descriptor.h"
#include "dos/host/directories.h"
#include "dos/host/dos_names.h"

namespace dos::host {
namespace {

constexpr const char* kMagic = "ZYMLAN names 3";

// A checksum for damage, not for an adversary (the store is this user's
// alone): eight bytes a step in four lanes, a few microseconds for
// /usr/bin's record, where checking each of its lines took forty.
uint64_t checksum(std::string_view data) {
  constexpr uint64_t kOdd = 0x9e3779b97f4a7c15;
  uint64_t lanes[4] = {1, 2, 3, 4};
  size_t at = 0;
  for (; at + sizeof lanes <= data.size(); at += sizeof lanes) {
    for (size_t lane = 0; lane < 4; ++lane) {
      uint64_t word;
      std::memcpy(&word, data.data() + at + lane * sizeof word, sizeof word);
      lanes[lane] = std::rotl(lanes[lane] ^ word, 29) * kOdd;
    }
  }
  uint64_t sum = data.size();
  for (const uint64_t lane : lanes) sum = std::rotl(sum ^ lane, 29) * kOdd;
  for (; at < data.size(); ++at) sum = (sum ^ static_cast<uint8_t>(data[at])) * kOdd;
  return sum ^ (sum >> 32);
}

// Owned by the user, and nobody else may write to it.
bool ours_alone(uint32_t user, const FileInfo& info) { return info.owner == user && (info.mode & 022) == 0; }

// Makes `dir` and its missing parents, each mode 0700.
void make_directories(Host& host, const std::string& dir) {
  if (dir.empty() || dir == "/" || host.link_info(dir).ok()) return;
  make_directories(host, parent_of_host(dir));
  (void)host.make_directory(dir, 0700);
}

// Whether `host_name` is the DOS name `name` in lower case, as the host
// spells it; ASCII without making the spelling.
bool is_lower_case_spelling(std::string_view name, std::string_view host_name) {
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (!ascii) return host_spelling(cp437_lower(name)) == host_name;
  if (name.size() != host_name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (host_name[i] != (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c)) return false;
  }
  return true;
}

}  // namespace

std::string name_store_directory(const std::vector<std::string>& env) {
  auto value = [&](std::string_view name) -> std::string {
    for (const std::string& entry : env) {
      if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
        return entry.substr(name.size() + 1);
    }
    return {};
  };
  auto absolute = [](const std::string& path) { return !path.empty() && path.front() == '/'; };
  std::string managed = value("CACHE_DIRECTORY");
  managed = managed.substr(0, managed.find(':'));
  if (absolute(managed)) return managed;
  if (std::string xdg = value("XDG_CACHE_HOME"); absolute(xdg)) return xdg + "/zymlan";
  if (std::string home = value("HOME"); absolute(home) && home != "/") return home + "/.cache/zymlan";
  return {};
}

std::string name_record_header(const FileInfo& state, std::string_view body) {
  // By hand rather than by printf: every interpreter makes one for each
  // directory along PATH.
  std::string line = kMagic;
  char digits[24];
  for (const long long number : {static_cast<long long>(state.modified.seconds), static_cast<long long>(state.modified.nanoseconds),
                                 static_cast<long long>(state.changed.seconds), static_cast<long long>(state.changed.nanoseconds)}) {
    line += ' ';
    line.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  }
  line += ' ';
  line.append(digits, std::to_chars(digits, digits + sizeof digits, checksum(body), 16).ptr);
  line += '\n';
  return line;
}

std::unique_ptr<NameStore> NameStore::open(Host& host, const std::string& dir) {
  if (dir.empty() || dir.front() != '/') return nullptr;
  Outcome<FileInfo> info = host.link_info(dir);
  if (!info.ok()) {
    make_directories(host, dir);
    info = host.link_info(dir);
  }
  const uint32_t user = host.user_id();
  if (!info.ok() || !info->is_directory() || !ours_alone(user, *info)) return nullptr;
  return std::unique_ptr<NameStore>(new NameStore(host, dir, user));
}

std::string NameStore::record_path(const FileInfo& state) const {
  char name[48];
  char* end = name;
  *end++ = '/';
  end = std::to_chars(end, name + sizeof name, state.device, 16).ptr;
  *end++ = '-';
  end = std::to_chars(end, name + sizeof name, state.inode, 16).ptr;
  return dir_ + std::string(name, static_cast<size_t>(end - name));
}

std::optional<NameRecord> NameStore::load(const FileInfo& state) {
  OpenFlags flags;
  flags.no_follow = true;
  flags.nonblocking = true;
  Descriptor fd(host_, host_.open(record_path(state), flags));
  if (!fd.is_open()) return std::nullopt;
  Outcome<FileInfo> info = host_.info(fd.get());
  if (!info.ok() || !info->is_regular() || !ours_alone(user_, *info) || info->size > kMaxRecordBytes)
    return std::nullopt;
  std::string text(static_cast<size_t>(info->size), '\0');
  size_t have = 0;
  while (have < text.size()) {
    Outcome<size_t> n =
        host_.read(fd.get(), std::span(reinterpret_cast<uint8_t*>(text.data()) + have, text.size() - have));
    if (!n.ok() || *n == 0) return std::nullopt;
    have += *n;
  }
  // The header names the state and sums the body; a record of another
  // state, or one cut short or damaged, is none.
  const size_t body = text.find('\n') + 1;
  if (body == 0) return std::nullopt;
  const std::string_view all(text);
  if (all.substr(0, body) != name_record_header(state, all.substr(body))) return std::nullopt;
  return NameRecord::saved(std::move(text), body);
}

void NameStore::save(const FileInfo& state, const NameRecord& record) {
  std::string text = name_record_header(state, record.text());
  text += record.text();
  if (static_cast<int64_t>(text.size()) > kMaxRecordBytes) return;
  Outcome<std::pair<int, std::string>> temp = host_.open_unique(dir_ + "/.new-");
  if (!temp.ok()) return;
  const std::string temp_path = temp->second;
  bool written = false;
  {
    Descriptor fd(host_, temp->first);
    written = write_all(host_, fd.get(), text).ok();
  }
  // Put in place whole: a reader sees the old record or the new one.
  if (!written || !host_.rename(temp_path, record_path(state)).ok()) (void)host_.unlink(temp_path);
}

std::optional<NameRecord> NameRecord::of(std::vector<std::pair<std::string, std::string>> names) {
  std::sort(names.begin(), names.end());
  NameRecord out;
  for (const auto& [dos, host] : names) {
    if (host.find('\n') != std::string::npos || host.empty() || dos.empty()) return std::nullopt;
    out.text_ += dos;
    if (host != host_spelling(cp437_lower(dos))) {
      out.text_ += '/';
      out.text_ += host;
    }
    out.text_ += '\n';
  }
  if (!out.check()) return std::nullopt;
  return out;
}

NameRecord NameRecord::saved(std::string text, size_t body) {
  NameRecord out;
  out.text_ = std::move(text);
  out.body_ = std::min(body, out.text_.size());
  return out;
}

std::optional<NameRecord::Line> NameRecord::line_at(size_t at) const {
  const std::string_view text(text_);
  const size_t feed = text.find('\n', at);
  if (feed == std::string_view::npos) return std::nullopt;
  Line line;
  line.end = feed + 1;
  line.name = text.substr(at, feed - at);
  if (const size_t slash = line.name.find('/'); slash != std::string_view::npos) {
    line.host_name = line.name.substr(slash + 1);
    line.name = line.name.substr(0, slash);
    // A "/" says a host name follows.
    if (line.host_name.empty()) return std::nullopt;
  }
  if (line.name.empty()) return std::nullopt;
  return line;
}

bool NameRecord::check() const {
  std::optional<std::string_view> previous;
  for (size_t at = body_; at < text_.size();) {
    const std::optional<Line> line = line_at(at);
    if (!line || (previous && !(*previous < line->name))) return false;
    previous = line->name;
    at = line->end;
  }
  return true;
}

std::optional<std::string> NameRecord::dos_name_of(std::string_view host_name) const {
  for (size_t at = body_; at < text_.size();) {
    const std::optional<Line> line = line_at(at);
    if (!line) break;
    if (line->host_name.empty() ? is_lower_case_spelling(line->name, host_name) : line->host_name == host_name)
      return std::string(line->name);
    at = line->end;
  }
  return std::nullopt;
}

std::optional<std::string> NameRecord::find(std::string_view key) const {
  const std::string_view text(text_);
  // Lines that start in [low, high) may hold the key; `low` is always the
  // start of a line, so the line holding any place after it starts after
  // the line feed before that place.
  size_t low = body_;
  size_t high = text.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const size_t feed = middle > low ? text.rfind('\n', middle - 1) : std::string_view::npos;
    const size_t start = feed == std::string_view::npos || feed < low ? low : feed + 1;
    const std::optional<Line> line = line_at(start);
    if (!line) return std::nullopt;
    if (line->name < key) {
      low = line->end;
    } else if (key < line->name) {
      high = start;
    } else if (line->host_name.empty()) {
      return host_spelling(cp437_lower(key));
    } else {
      return std::string(line->host_name);
    }
  }
  return std::nullopt;
}

}  // namespace dos::host
