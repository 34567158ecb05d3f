#include "dos/drives.h"

#include <algorithm>

#include "dos/cp437_case.h"

namespace dos {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string strip_trailing_slashes(std::string dir) {
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir;
}

using host::join_host;

// Splits host or DOS components, folding "." and "..".
void append_components(std::string_view text, std::vector<std::string>& parts) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_separator(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !is_separator(text[i])) ++i;
    std::string_view part = text.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
}

// The host spelling of a name that is not there yet: what DOS makes of it.
std::string new_host_name(std::string_view name) {
  std::optional<std::string> form = dos_name_form(name);
  return host::host_spelling(form ? *form : name);
}

}  // namespace

bool Drives::is_directory(const std::string& host_dir) const { return host::is_directory(host(), host_dir); }

std::string DosPath::text() const {
  std::string out{drive, ':'};
  if (parts.empty()) out += '\\';
  for (const std::string& p : parts) {
    out += '\\';
    out += p;
  }
  return out;
}

Drives::Drives(host::Directories& directories, const std::vector<std::string>& host_env,
               std::string_view host_cwd, std::string builtin_dir)
    : directories_(directories) {
  map('C', "/");
  static constexpr std::string_view kPrefix = "DOS_DRIVE_";
  static constexpr std::string_view kHostDrive = "DOS_HOST_DRIVE=";
  char host_letter = kDefaultHostDrive;
  for (const std::string& entry : host_env) {
    if (entry.compare(0, kHostDrive.size(), kHostDrive) == 0) {
      std::string_view value = std::string_view(entry).substr(kHostDrive.size());
      char letter = value.size() == 1 || (value.size() == 2 && value[1] == ':') ? dos_upper(value[0]) : 0;
      if (letter < 'A' || letter >= kBuiltinDrive) {
        bad_settings_.push_back(entry + ": not a drive letter from A to Y; the host root goes on " +
                                std::string(1, kDefaultHostDrive) + ":");
      } else {
        host_letter = letter;
      }
      continue;
    }
    if (entry.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    size_t equals = entry.find('=');
    std::string_view name = std::string_view(entry).substr(kPrefix.size(), equals - kPrefix.size());
    char letter = name.size() == 1 ? dos_upper(name[0]) : 0;
    std::string dir = equals == std::string::npos ? std::string() : entry.substr(equals + 1);
    if (letter < 'A' || letter > 'Z') {
      bad_settings_.push_back(entry + ": DOS_DRIVE_ takes one drive letter, as in DOS_DRIVE_D=/srv/bbs/dl");
    } else if (letter == kBuiltinDrive) {
      bad_settings_.push_back(entry + ": Z: is the built-in drive and cannot be mapped");
    } else if (dir.empty() || dir[0] != '/') {
      // Host directories are absolute: a relative one would move with the
      // working directory.
      bad_settings_.push_back(entry + ": not an absolute host directory, so drive " + std::string(1, letter) +
                              ": is not mapped");
    } else {
      map(letter, dir);
    }
  }
  // With C: mapped to the board's files, the host root (and the host's
  // programs along PATH) stays reachable on a drive of its own.
  bool root_mapped = std::any_of(drives_.begin(), drives_.end(), [](const Drive& d) { return d.mapped && d.host.empty(); });
  if (!root_mapped && !is_mapped(host_letter)) map(host_letter, "/");
  if (!builtin_dir.empty()) {
    map(kBuiltinDrive, std::move(builtin_dir));
    drive(kBuiltinDrive)->read_only = true;
  }

  if (auto where = to_dos(host_cwd)) {
    current_drive_ = where->drive;
    drive(where->drive)->cwd = where->parts;
  }
}

void Drives::map(char letter, std::string host_dir) {
  Drive* d = drive(letter);
  if (!d) return;
  d->host = strip_trailing_slashes(std::move(host_dir));
  d->cwd.clear();
  d->mapped = true;
  d->read_only = false;
}

const Drives::Drive* Drives::drive(char letter) const {
  letter = dos_upper(letter);
  if (letter < 'A' || letter > 'Z') return nullptr;
  return &drives_[static_cast<size_t>(letter - 'A')];
}

Drives::Drive* Drives::drive(char letter) {
  return const_cast<Drive*>(static_cast<const Drives*>(this)->drive(letter));
}

bool Drives::is_mapped(char letter) const {
  const Drive* d = drive(letter);
  return d && d->mapped;
}

bool Drives::is_read_only(char letter) const {
  const Drive* d = drive(letter);
  return d && d->mapped && d->read_only;
}

std::optional<std::string> Drives::host_root(char letter) const {
  const Drive* d = drive(letter);
  if (!d || !d->mapped) return std::nullopt;
  return d->host;
}

Error Drives::set_current_drive(char letter) {
  if (!is_mapped(letter)) return Error::invalid_drive;
  current_drive_ = dos_upper(letter);
  return Error::none;
}

Result<std::string> Drives::current_directory(char letter) const {
  const Drive* d = drive(letter);
  if (!d || !d->mapped) return Result<std::string>::failure(Error::invalid_drive);
  if (!is_directory(d->host)) {
    if (on_not_ready) on_not_ready(dos_upper(letter));
    return Result<std::string>::failure(Error::not_ready);
  }
  std::string out;
  for (const std::string& p : d->cwd) {
    if (!out.empty()) out += '\\';
    out += p;
  }
  return out;
}

Error Drives::change_directory(std::string_view path) {
  Result<DosPath> abs = absolute(path);
  if (!abs.ok()) return abs.error();
  std::vector<std::string> names;
  Result<HostPath> host = walk(*abs, &names);
  if (!host.ok()) return host.error();
  if (!host->exists || !is_directory(host->path)) return Error::path_not_found;
  // Kept as DOS keeps it: each directory under its own DOS name.
  drive(abs->drive)->cwd = std::move(names);
  return Error::none;
}

Result<DosPath> Drives::absolute(std::string_view path) const {
  DosPath out;
  out.drive = current_drive_;
  if (path.size() >= 2 && path[1] == ':') {
    out.drive = dos_upper(path[0]);
    path.remove_prefix(2);
  }
  const Drive* d = drive(out.drive);
  if (!d || !d->mapped) return Result<DosPath>::failure(Error::invalid_drive);
  if (path.empty() || !is_separator(path[0])) out.parts = d->cwd;
  append_components(path, out.parts);
  return out;
}

Result<HostPath> Drives::resolve(std::string_view path) const {
  Result<DosPath> abs = absolute(path);
  if (!abs.ok()) return Result<HostPath>::failure(abs.error());
  return resolve(*abs);
}

Result<HostPath> Drives::resolve(const DosPath& path) const { return walk(path, nullptr); }

Result<HostPath> Drives::walk(const DosPath& path, std::vector<std::string>* dos_names) const {
  const Drive* d = drive(path.drive);
  if (!d || !d->mapped) return Result<HostPath>::failure(Error::invalid_drive);
  if (!is_directory(d->host)) {
    if (on_not_ready) on_not_ready(path.drive);
    return Result<HostPath>::failure(Error::not_ready);
  }
  HostPath out{d->host, true};
  for (size_t i = 0; i < path.parts.size(); ++i) {
    const std::string& part = path.parts[i];
    const bool last = i + 1 == path.parts.size();
    host::FileType type = host::FileType::unknown;
    std::optional<std::string> found = directories_.find(out.path, part, &type);
    // A directory seen as one needs no second look; a link is followed.
    if (!last && (!found || (type != host::FileType::directory && !is_directory(join_host(out.path, *found)))))
      return Result<HostPath>::failure(Error::path_not_found);
    if (dos_names) {
      // A name given as an 8.3 name found what shows under it.
      std::optional<std::string> key = dos_name_key(part);
      if (key && *key == cp437_upper(part)) {
        dos_names->push_back(std::move(*key));
      } else {
        dos_names->push_back(found ? directories_.dos_name(out.path, *found) : key ? *key : part);
      }
    }
    out.exists = found.has_value();
    out.path = join_host(out.path, found ? *found : new_host_name(part));
  }
  if (out.path.empty()) out.path.assign(1, '/');
  return out;
}

std::optional<DosPath> Drives::to_dos(std::string_view host_path, SeenNames* seen) const {
  if (host_path.empty() || host_path[0] != '/') return std::nullopt;
  std::string host = strip_trailing_slashes(std::string(host_path));
  int best = -1;
  size_t best_len = 0;
  for (int i = 0; i < 26; ++i) {
    const Drive& d = drives_[static_cast<size_t>(i)];
    if (!d.mapped) continue;
    const bool inside = host == d.host ||
                        (host.size() > d.host.size() && host.compare(0, d.host.size(), d.host) == 0 &&
                         host[d.host.size()] == '/');
    if (!inside) continue;
    if (best < 0 || d.host.size() > best_len) {
      best = i;
      best_len = d.host.size();
    }
  }
  if (best < 0) return std::nullopt;
  DosPath out;
  out.drive = static_cast<char>('A' + best);
  std::vector<std::string> host_parts;
  append_components(std::string_view(host).substr(best_len), host_parts);
  SeenNames only_here;
  if (!seen) seen = &only_here;
  std::string dir = drives_[static_cast<size_t>(best)].host;
  for (const std::string& part : host_parts) {
    const std::string parent = dir.empty() ? "/" : dir;
    dir = join_host(dir, part);
    auto it = std::find_if(seen->begin(), seen->end(), [&](const auto& s) { return s.first == dir; });
    if (it == seen->end()) it = seen->emplace(seen->end(), dir, directories_.dos_name(parent, part));
    out.parts.push_back(it->second);
  }
  return out;
}

Result<std::string> Drives::current_host_directory() const {
  const Drive* d = drive(current_drive_);
  DosPath here{current_drive_, d ? d->cwd : std::vector<std::string>{}};
  Result<HostPath> host = resolve(here);
  if (!host.ok()) return Result<std::string>::failure(host.error());
  return host->path;
}

}  // namespace dos
