#include "dos/shell/program_search.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "dos/command_words.h"
#include "dos/machine.h"
#include "dos/program_file.h"
#include "dos/shell/command_line.h"
#include "dos/shell/names.h"

namespace dos::shell {
namespace {

// Whether a host file may stand for a candidate: a regular file, and
// executable where it stands for a program without an extension.
using Usable = bool (*)(host::Host& host, const std::string& path);

bool is_regular(host::Host& host, const std::string& path) { return host::is_regular_file(host, path); }

bool is_executable(host::Host& host, const std::string& path) {
  return is_regular(host, path) && host.can_execute(path);
}

// The program in one directory: `base` is the name without extension and
// `extensions` the ones to try, in order, spelt as typed; `find` says
// whether the directory holds a candidate.
template <typename Find>
std::optional<FoundProgram> first_candidate(std::string_view base, const std::vector<std::string>& extensions,
                                            Find find) {
  bool bare_tried = false;
  for (const std::string& ext : extensions) {
    const bool batch = dos_iequal(ext, ".BAT");
    if (std::optional<std::string> hit = find(std::string(base) + ext, &is_regular, false))
      return FoundProgram{*hit, batch};
    // .COM and .EXE may stand for the host program without an extension,
    // but never for one named as a DOS command.
    if (batch || bare_tried || is_dos_command_word(base)) continue;
    bare_tried = true;
    if (std::optional<std::string> bare = find(base, &is_executable, true)) return FoundProgram{*bare, false};
  }
  return std::nullopt;
}

// Each candidate in turn as every DOS name is found: by what is known of
// the directory (a listing kept current, its record in the name store) or
// the host's upper- and lower-case spellings directly, then from the
// directory's listing (read at most once here). Only a candidate that a
// direct look-up cannot settle needs the listing, and then every later one
// waits for it, so that a later candidate found directly never goes before
// an earlier one in another case: UP.COM before up.bat, Host.Exe before
// host for HOST.EXE.
// The host program standing for a word typed without extension is the
// exception: found directly, it is taken, since looking for a PROG.COM in
// another case would read /usr/bin at every command.
// `typed_extension`: the word had its own extension (the only one tried).
std::optional<FoundProgram> search_directory(host::Directories& directories, const std::string& host_dir,
                                             const host::FileInfo& state, std::string_view base,
                                             const std::vector<std::string>& extensions, bool typed_extension) {
  host::Host& host = directories.host();
  bool unsettled = false;
  bool decided = false;
  auto direct = [&](std::string_view name, Usable usable, bool bare) -> std::optional<std::string> {
    if (decided) return std::nullopt;
    host::Direct found = directories.find_settled(host_dir, state, name);
    if (!found.settled) {
      unsettled = true;
      return std::nullopt;
    }
    if (!found.host_name) return std::nullopt;
    std::string path = host::join_host(host_dir, *found.host_name);
    if (!usable(host, path)) return std::nullopt;
    if (unsettled && !(bare && !typed_extension)) {
      decided = true;  // the listing must say what comes first
      return std::nullopt;
    }
    return path;
  };
  if (std::optional<FoundProgram> hit = first_candidate(base, extensions, direct)) return hit;
  if (!unsettled) return std::nullopt;
  host::Outcome<host::Listing*> listing = directories.listing(host_dir);
  if (!listing.ok()) return std::nullopt;
  auto listed = [&](std::string_view name, Usable usable, bool) -> std::optional<std::string> {
    const host::Listing::Entry* entry = (*listing)->find(name);
    if (!entry) return std::nullopt;
    std::string path = host::join_host(host_dir, entry->host_name);
    if (!usable(host, path)) return std::nullopt;
    return path;
  };
  return first_candidate(base, extensions, listed);
}

struct HostDirectory {
  std::string path;
  host::FileInfo state;
};

std::optional<HostDirectory> host_directory(const Drives& drives, std::string_view dos_dir) {
  Result<HostPath> host = drives.resolve(dos_dir.empty() ? std::string_view(".") : dos_dir);
  if (!host.ok() || !host->exists) return std::nullopt;
  host::Outcome<host::FileInfo> state = drives.host().info(host->path);
  if (!state.ok()) return std::nullopt;
  return HostDirectory{host->path, *state};
}

}  // namespace

Result<FoundProgram> find_external(const Machine& machine, std::string_view path_list,
                                   std::string_view word) {
  using R = Result<FoundProgram>;
  const PathParts parts = split_path(word);
  if (parts.name.empty() || has_wildcards(parts.name)) return R::failure(Error::file_not_found);

  std::string_view base = parts.name;
  bool typed_extension = false;
  // Tried extensions take the case of the name they go with.
  const bool lower_case = std::any_of(base.begin(), base.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  std::vector<std::string> extensions =
      lower_case ? std::vector<std::string>{".com", ".exe", ".bat"} : std::vector<std::string>{".COM", ".EXE", ".BAT"};
  if (size_t dot = base.rfind('.'); dot != std::string_view::npos) {
    std::string ext = dos_upper(base.substr(dot));
    if (ext != ".COM" && ext != ".EXE" && ext != ".BAT") return R::failure(Error::file_not_found);
    extensions = {std::string(base.substr(dot))};
    typed_extension = true;
    base = base.substr(0, dot);
    if (base.empty()) return R::failure(Error::file_not_found);
  }

  const Drives& drives = machine.drives();
  host::Directories& directories = drives.directories();
  if (!parts.directory.empty()) {
    std::optional<HostDirectory> dir = host_directory(drives, parts.directory);
    if (!dir) return R::failure(Error::path_not_found);
    if (auto found = search_directory(directories, dir->path, dir->state, base, extensions, typed_extension))
      return *found;
    return R::failure(Error::file_not_found);
  }
  // Every entry is tried, also after one on a missing or not-ready drive;
  // a directory named twice, or by another name (/bin, a link to
  // /usr/bin), is searched once.
  std::vector<std::pair<uint64_t, uint64_t>> searched;
  auto search_in = [&](const std::optional<HostDirectory>& dir) -> std::optional<FoundProgram> {
    if (!dir) return std::nullopt;
    const std::pair<uint64_t, uint64_t> identity{dir->state.device, dir->state.inode};
    if (std::find(searched.begin(), searched.end(), identity) != searched.end()) return std::nullopt;
    searched.push_back(identity);
    return search_directory(directories, dir->path, dir->state, base, extensions, typed_extension);
  };
  if (auto found = search_in(host_directory(drives, "."))) return *found;
  const std::vector<std::string>* host_dirs = machine.host_directories_of(path_list);
  std::vector<std::string_view> entries;
  while (!path_list.empty()) {
    size_t semi = path_list.find(';');
    std::string_view entry = trim(path_list.substr(0, semi));
    path_list = semi == std::string_view::npos ? std::string_view() : path_list.substr(semi + 1);
    if (!entry.empty()) entries.push_back(entry);
  }
  // A PATH as it came from the host names the host's directories: each is
  // looked at where it is, with no walk to it; one that is not there is
  // walked to as DOS would (a drive not ready says so).
  if (host_dirs && host_dirs->size() != entries.size()) host_dirs = nullptr;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::optional<HostDirectory> dir;
    if (host_dirs) {
      host::Outcome<host::FileInfo> state = drives.host().info((*host_dirs)[i]);
      if (state.ok() && state->is_directory()) dir = HostDirectory{(*host_dirs)[i], *state};
    }
    if (!dir) dir = host_directory(drives, entries[i]);
    if (auto found = search_in(dir)) return *found;
  }
  return R::failure(Error::file_not_found);
}

}  // namespace dos::shell
