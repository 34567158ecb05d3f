#include "dos/shell/program_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "dos/machine.h"
#include "dos/shell/command_line.h"
#include "dos/shell/names.h"

namespace dos::shell {
namespace {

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
      if (n == name) return join(n);
      if (dos_iequal(n, name) && (!best || n < *best)) best = &n;
    }
    if (best) return join(*best);
    return std::nullopt;
  }

 private:
  std::string join(const std::string& name) const { return (dir_ == "/" ? "" : dir_) + "/" + name; }
  std::string dir_;
  std::vector<std::string> names_;
};

bool is_regular(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_executable(const std::string& host) { return is_regular(host) && ::access(host.c_str(), X_OK) == 0; }

// The program in one directory: `base` is the name without extension and
// `extensions` the ones to try, in order.
std::optional<FoundProgram> search_directory(const std::string& host_dir, std::string_view base,
                                             const std::vector<std::string>& extensions) {
  Listing listing(host_dir);
  for (const std::string& ext : extensions) {
    if (std::optional<std::string> hit = listing.find(std::string(base) + ext); hit && is_regular(*hit))
      return FoundProgram{*hit, ext == ".BAT"};
    if (ext == ".BAT") continue;
    if (std::optional<std::string> bare = listing.find(base); bare && is_executable(*bare))
      return FoundProgram{*bare, false};
  }
  return std::nullopt;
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
  std::vector<std::string> extensions{".COM", ".EXE", ".BAT"};
  if (size_t dot = base.rfind('.'); dot != std::string_view::npos) {
    std::string ext = dos_upper(base.substr(dot));
    if (ext != ".COM" && ext != ".EXE" && ext != ".BAT") return R::failure(Error::file_not_found);
    extensions = {ext};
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
  // Every entry is tried, also after one on a missing or not-ready drive.
  while (!path_list.empty()) {
    size_t semi = path_list.find(';');
    std::string_view entry = trim(path_list.substr(0, semi));
    path_list = semi == std::string_view::npos ? std::string_view() : path_list.substr(semi + 1);
    if (entry.empty()) continue;
    std::optional<std::string> dir = host_directory(drives, entry);
    if (!dir) continue;
    if (auto found = search_directory(*dir, base, extensions)) return *found;
  }
  return R::failure(Error::file_not_found);
}

}  // namespace dos::shell
