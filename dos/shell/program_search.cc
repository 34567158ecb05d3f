#include "dos/shell/program_search.h"

#include <algorithm>
#include <optional>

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

// Which candidate of a directory a hit is.
enum class Hit { first, bare, later };

// The program in one directory: `base` is the name without extension and
// `extensions` the ones to try, in order, spelt as typed; `find` says
// whether the directory holds a candidate.
template <typename Find>
std::optional<std::pair<FoundProgram, Hit>> first_candidate(std::string_view base,
                                                            const std::vector<std::string>& extensions, Find find) {
  bool bare_tried = false;
  bool first = true;
  for (const std::string& ext : extensions) {
    const bool batch = dos_iequal(ext, ".BAT");
    if (std::optional<std::string> hit = find(std::string(base) + ext, &is_regular))
      return std::pair{FoundProgram{*hit, batch}, first ? Hit::first : Hit::later};
    first = false;
    // .COM and .EXE may stand for the host program without an extension,
    // but never for one named as a DOS command.
    if (batch || bare_tried || is_dos_command_word(base)) continue;
    bare_tried = true;
    if (std::optional<std::string> bare = find(base, &is_executable))
      return std::pair{FoundProgram{*bare, false}, Hit::bare};
  }
  return std::nullopt;
}

// `typed_extension`: the word had its own extension (the only one tried).
std::optional<FoundProgram> search_directory(host::Directories& directories, const std::string& host_dir,
                                             std::string_view base, const std::vector<std::string>& extensions,
                                             bool typed_extension) {
  host::Host& host = directories.host();
  auto exact = [&](std::string_view name, Usable usable) {
    return exact_program_file(host, host_dir, name, usable == is_executable);
  };
  // An exact spelling alone decides for the first candidate, and for the
  // host program standing for a word typed without extension (looking for
  // a PROG.COM in another case would read /usr/bin at every command). Any
  // other hit, or none, the listing decides, so that a later candidate
  // spelt exactly never goes before an earlier one spelt in another case:
  // UP.COM before up.bat, Host.Exe before host for HOST.EXE.
  std::optional<std::pair<FoundProgram, Hit>> hit = first_candidate(base, extensions, exact);
  if (hit && (hit->second == Hit::first || (hit->second == Hit::bare && !typed_extension))) return hit->first;
  host::Outcome<host::Listing*> listing = directories.listing(host_dir);
  if (!listing.ok()) {
    if (hit) return hit->first;  // unreadable: the exact names are all there is
    return std::nullopt;
  }
  auto listed = [&](std::string_view name, Usable usable) -> std::optional<std::string> {
    const host::Listing::Entry* entry = (*listing)->find(name);
    if (!entry) return std::nullopt;
    std::string path = host::join_host(host_dir, entry->host_name);
    if (!usable(host, path)) return std::nullopt;
    return path;
  };
  hit = first_candidate(base, extensions, listed);
  if (!hit) return std::nullopt;
  return hit->first;
}

std::optional<std::string> host_directory(const Drives& drives, std::string_view dos_dir) {
  Result<HostPath> host = drives.resolve(dos_dir.empty() ? std::string_view(".") : dos_dir);
  if (!host.ok() || !host->exists) return std::nullopt;
  return host->path;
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
    std::optional<std::string> dir = host_directory(drives, parts.directory);
    if (!dir) return R::failure(Error::path_not_found);
    if (auto found = search_directory(directories, *dir, base, extensions, typed_extension)) return *found;
    return R::failure(Error::file_not_found);
  }
  if (std::optional<std::string> here = host_directory(drives, ".")) {
    if (auto found = search_directory(directories, *here, base, extensions, typed_extension)) return *found;
  }
  // Every entry is tried, also after one on a missing or not-ready drive;
  // a directory named twice is searched once.
  std::vector<std::string> searched;
  while (!path_list.empty()) {
    size_t semi = path_list.find(';');
    std::string_view entry = trim(path_list.substr(0, semi));
    path_list = semi == std::string_view::npos ? std::string_view() : path_list.substr(semi + 1);
    if (entry.empty()) continue;
    std::optional<std::string> dir = host_directory(drives, entry);
    if (!dir || std::find(searched.begin(), searched.end(), *dir) != searched.end()) continue;
    if (auto found = search_directory(directories, *dir, base, extensions, typed_extension)) return *found;
    searched.push_back(std::move(*dir));
  }
  return R::failure(Error::file_not_found);
}

}  // namespace dos::shell
