#include "dos/host/name_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "dos/cp437_case.h"
#include "dos/host/descriptor.h"
#include "dos/host/directories.h"
#include "dos/host/dos_names.h"

namespace dos::host {
namespace {

constexpr const char* kMagic = "ZYMLAN names 2";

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

std::string name_record_header(const FileInfo& state, size_t count) {
  char line[160];
  std::snprintf(line, sizeof line, "%s %lld %lld %lld %lld %zu\n", kMagic, static_cast<long long>(state.modified.seconds),
                static_cast<long long>(state.modified.nanoseconds), static_cast<long long>(state.changed.seconds),
                static_cast<long long>(state.changed.nanoseconds), count);
  return line;
}

std::unique_ptr<NameStore> NameStore::open(Host& host, const std::string& dir) {
  if (dir.empty() || dir.front() != '/') return nullptr;
  make_directories(host, dir);
  Outcome<FileInfo> info = host.link_info(dir);
  const uint32_t user = host.user_id();
  if (!info.ok() || !info->is_directory() || !ours_alone(user, *info)) return nullptr;
  return std::unique_ptr<NameStore>(new NameStore(host, dir, user));
}

std::string NameStore::record_path(const FileInfo& state) const {
  char name[64];
  std::snprintf(name, sizeof name, "/%llx-%llx", static_cast<unsigned long long>(state.device),
                static_cast<unsigned long long>(state.inode));
  return dir_ + name;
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
  // The header names the state and the count; a record of another state,
  // or one cut short, is none.
  const size_t header_end = text.find('\n');
  if (header_end == std::string::npos) return std::nullopt;
  const std::string header = text.substr(0, header_end + 1);
  std::optional<NameRecord> record = NameRecord::parse(text.substr(header_end + 1));
  if (!record || header != name_record_header(state, record->size())) return std::nullopt;
  return record;
}

void NameStore::save(const FileInfo& state, const NameRecord& record) {
  const std::string text = name_record_header(state, record.size()) + record.text();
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
  if (!out.index()) return std::nullopt;
  return out;
}

std::optional<NameRecord> NameRecord::parse(std::string text) {
  NameRecord out;
  out.text_ = std::move(text);
  if (!out.index()) return std::nullopt;
  return out;
}

bool NameRecord::index() {
  lines_.clear();
  if (text_.size() > UINT32_MAX) return false;
  lines_.reserve(static_cast<size_t>(std::count(text_.begin(), text_.end(), '\n')));
  const char* const base = text_.data();
  for (size_t at = 0; at < text_.size();) {
    const auto* feed = static_cast<const char*>(std::memchr(base + at, '\n', text_.size() - at));
    if (!feed) return false;
    const size_t end = static_cast<size_t>(feed - base);
    const auto* slash = static_cast<const char*>(std::memchr(base + at, '/', end - at));
    const size_t name_end = slash ? static_cast<size_t>(slash - base) : end;
    const Line line{static_cast<uint32_t>(at), static_cast<uint32_t>(name_end), static_cast<uint32_t>(end)};
    // A name, a host name where a "/" says there is one, and DOS's order.
    if (name_end == at || (name_end < end && name_end + 1 == end)) return false;
    if (!lines_.empty() && !(dos_name_at(lines_.back()) < dos_name_at(line))) return false;
    lines_.push_back(line);
    at = end + 1;
  }
  return true;
}

std::string_view NameRecord::dos_name_at(const Line& line) const {
  return std::string_view(text_).substr(line.start, line.name_end - line.start);
}

std::optional<std::string> NameRecord::dos_name_of(std::string_view host_name) const {
  for (const Line& line : lines_) {
    const std::string_view name = dos_name_at(line);
    if (line.name_end != line.end) {
      if (std::string_view(text_).substr(line.name_end + 1, line.end - line.name_end - 1) == host_name)
        return std::string(name);
    } else if (is_lower_case_spelling(name, host_name)) {
      return std::string(name);
    }
  }
  return std::nullopt;
}

std::optional<std::string> NameRecord::find(std::string_view key) const {
  const auto it = std::lower_bound(lines_.begin(), lines_.end(), key,
                                   [this](const Line& line, std::string_view k) { return dos_name_at(line) < k; });
  if (it == lines_.end() || dos_name_at(*it) != key) return std::nullopt;
  if (it->name_end == it->end) return host_spelling(cp437_lower(key));
  return text_.substr(it->name_end + 1, it->end - it->name_end - 1);
}

}  // namespace dos::host
