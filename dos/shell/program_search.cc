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

// The program in one directory: `base` is the name without extension and
// `extensions` the ones to try, in order, spelt as typed. The exact host
// names of every candidate are tried first; only when none is there is the
// directory read and each candidate matched without regard to case.
template <typename Find>
std::optional<FoundProgram> first_candidate(std::string_view base, const std::vector<std::string>& extensions,
                                            Find find) {
  bool bare_tried = false;
  for (const std::string& ext : extensions) {
    const bool batch = dos_iequal(ext, ".BAT");
    if (std::optional<std::string> hit = find(std::string(base) + ext, &is_regular)) return FoundProgram{*hit, batch};
    // .COM and .EXE may stand for the host program without an extension,
    // but never for one named as a DOS command.
    if (batch || bare_tried || is_dos_command_word(base)) continue;
    bare_tried = true;
    if (std::optional<std::string> bare = find(base, &is_executable)) return FoundProgram{*bare, false};
  }
  return std::nullopt;
}

std::optional<FoundProgram> search_directory(host::Directories& directories, const std::string& host_dir,
                                             std::string_view base, const std::vector<std::string>& extensions) {
  host::Host& host = directories.host();
  auto exact = [&](std::string_view name, Usable usable) {
    return exact_program_file(host, host_dir, name, usable == is_executable);
  };
  if (std::optional<FoundProgram> found = first_candidate(base, extensions, exact)) return found;
  host::Outcome<host::Listing*> listing = directories.listing(host_dir);
  if (!listing.ok()) return std::nullopt;
  auto listed = [&](std::string_view name, Usable usable) -> std::optional<std::string> {
    const host::Listing::Entry* hit = (*listing)->find(name);
    if (!hit) return std::nullopt;
    std::string path = host::join_host(host_dir, hit->host_name);
    if (!usable(host, path)) return std::nullopt;
    return path;
  };
  return first_candidate(base, extensions, listed);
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
  // Tried extensions take the case of the name they go with.
  const bool lower_case = std::any_of(base.begin(), base.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  std::vector<std::string> extensions =
      lower_case ? std::vector<std::string>{".com", ".exe", ".bat"} : std::vector<std::string>{".COM", ".EXE", ".BAT"};
  if (size_t dot = base.rfind('.'); dot != std::string_view::npos) {
    std::string ext = dos_upper(base.substr(dot));
    if (ext != ".COM" && ext != ".EXE" && ext != ".BAT") return R::failure(Error::file_not_found);
    extensions = {std::string(base.substr(dot))};
    base = base.substr(0, dot);
    if (base.empty()) return R::failure(Error::file_not_found);
  }

  const Drives& drives = machine.drives();
  host::Directories& directories = drives.directories();
  if (!parts.directory.empty()) {
    std::optional<std::string> dir = host_directory(drives, parts.directory);
    if (!dir) return R::failure(Error::path_not_found);
    if (auto found = search_directory(directories, *dir, base, extensions)) return *found;
    return R::failure(Error::file_not_found);
  }
  if (std::optional<std::string> here = host_directory(drives, ".")) {
    if (auto found = search_directory(directories, *here, base, extensions)) return *found;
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
    if (auto found = search_directory(directories, *dir, base, extensions)) return *found;
    searched.push_back(std::move(*dir));
  }
  return R::failure(Error::file_not_found);
}

}  // namespace dos::shell
