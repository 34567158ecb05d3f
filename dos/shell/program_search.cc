#include "dos/shell/program_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "dos/command_words.h"
#include "dos/machine.h"
#include "dos/program_file.h"
#include "dos/shell/command_line.h"
#include "dos/shell/names.h"

namespace dos::shell {
namespace {

std::string join(const std::string& host_dir, std::string_view name) {
  return (host_dir == "/" ? "" : host_dir) + "/" + std::string(name);
}

// One directory read once; every candidate name is looked up in it as the
// machine's lookups do: an exact match wins, else the first in name order.
class Listing {
 public:
  explicit Listing(const std::string& host_dir) : dir_(host_dir) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(host_dir.c_str()), ::closedir);
    if (!d) return;
    while (const dirent* e = ::readdir(d.get())) names_.emplace_back(e->d_name);
  }

  std::optional<std::string> find(std::string_view name) const {
    const std::string* best = nullptr;
    for (const std::string& n : names_) {
      if (n == name) return join(dir_, n);
      if (dos_iequal(n, name) && (!best || n < *best)) best = &n;
    }
    if (best) return join(dir_, *best);
    return std::nullopt;
  }

 private:
  std::string dir_;
  std::vector<std::string> names_;
};

bool is_regular(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_executable(const std::string& host) { return is_regular(host) && ::access(host.c_str(), X_OK) == 0; }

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
    if (std::optional<std::string> hit = find(std::string(base) + ext, is_regular)) return FoundProgram{*hit, batch};
    // .COM and .EXE may stand for the host program without an extension,
    // but never for one named as a DOS command.
    if (batch || bare_tried || is_dos_command_word(base)) continue;
    bare_tried = true;
    if (std::optional<std::string> bare = find(base, is_executable)) return FoundProgram{*bare, false};
  }
  return std::nullopt;
}

std::optional<FoundProgram> search_directory(const std::string& host_dir, std::string_view base,
                                             const std::vector<std::string>& extensions) {
  auto exact = [&](std::string_view name, bool (*usable)(const std::string&)) {
    return exact_program_file(host_dir, name, usable == is_executable);
  };
  if (std::optional<FoundProgram> found = first_candidate(base, extensions, exact)) return found;
  const Listing listing(host_dir);
  auto listed = [&](std::string_view name, bool (*usable)(const std::string&)) -> std::optional<std::string> {
    std::optional<std::string> hit = listing.find(name);
    if (hit && usable(*hit)) return hit;
    return std::nullopt;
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
  if (!parts.directory.empty()) {
    std::optional<std::string> dir = host_directory(drives, parts.directory);
    if (!dir) return R::failure(Error::path_not_found);
    if (auto found = search_directory(*dir, base, extensions)) return *found;
    return R::failure(Error::file_not_found);
  }
  if (std::optional<std::string> here = host_directory(drives, ".")) {
    if (auto found = search_directory(*here, base, extensions)) return *found;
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
    if (auto found = search_directory(*dir, base, extensions)) return *found;
    searched.push_back(std::move(*dir));
  }
  return R::failure(Error::file_not_found);
}

}  // namespace dos::shell
