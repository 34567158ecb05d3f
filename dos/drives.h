// Drive letters mapped to host directories, per-drive current directories,
// and the translation of DOS paths into host paths.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/error.h"
#include "dos/host/directories.h"
#include "dos/names.h"
#include "dos/result.h"

namespace dos {

// An absolute DOS path: drive letter and the components below its root.
struct DosPath {
  char drive = 'C';
  std::vector<std::string> parts;

  // "C:\SRV\BBS" (the root is "C:\").
  std::string text() const;
};

// Where a DOS path lives on the host. `exists` tells whether the last
// component was found; the directories above it always exist.
struct HostPath {
  std::string path;
  bool exists = false;
};

class Drives {
 public:
  static constexpr char kBuiltinDrive = 'Z';
  // Where the host root goes when no drive maps it (C: mapped elsewhere);
  // `DOS_HOST_DRIVE=<letter>` chooses another.
  static constexpr char kDefaultHostDrive = 'Y';

  // C: is the host root; `DOS_DRIVE_<letter>=<dir>` entries of `host_env` map
  // further letters (C: too); Z: is `builtin_dir`. When no drive maps the
  // host root it goes on the host drive, unless that letter is mapped. The
  // current drive and directory come from `host_cwd` (the mapping with the
  // longest matching prefix).
  // Host directories are looked at through `directories`.
  Drives(host::Directories& directories, const std::vector<std::string>& host_env, std::string_view host_cwd,
         std::string builtin_dir);

  host::Directories& directories() const { return directories_; }
  host::Host& host() const { return directories_.host(); }

  // The drive settings of the environment that map nothing, each as
  // "NAME=value: why", for the programs to show.
  const std::vector<std::string>& bad_settings() const { return bad_settings_; }

  void map(char letter, std::string host_dir);
  bool is_mapped(char letter) const;
  // The built-in drive: its files are read, run and listed, never changed.
  bool is_read_only(char letter) const;
  // Host directory of a mapped drive, without a trailing slash ("" for /).
  std::optional<std::string> host_root(char letter) const;

  char current_drive() const { return current_drive_; }
  Error set_current_drive(char letter);
  // The drive's current directory without drive and leading backslash, in
  // the DOS names of its directories, as DOS reports it ("SRV\BBS"; "" at
  // the root).
  Result<std::string> current_directory(char letter) const;
  // Changes the current directory of the drive the path names (the current
  // drive is not changed, nor the host's working directory).
  Error change_directory(std::string_view path);

  // Makes a DOS path absolute without touching the host. Fails for an
  // invalid drive. "." and ".." are folded; both \ and / separate.
  Result<DosPath> absolute(std::string_view path) const;

  // Finds the host path: each component reaches the host entry that shows
  // under it as DOS names go (host::Directories::find): any case, cut to
  // 8.3 as DOS cuts names. Directory components must exist. A last
  // component that is missing gets the host spelling a new file of that
  // name has: its 8.3 form, as given, in UTF-8.
  Result<HostPath> resolve(std::string_view path) const;
  Result<HostPath> resolve(const DosPath& path) const;

  // The DOS path of a host path, through the mapping with the longest
  // matching prefix, each component under its DOS name. Z: takes part only
  // for its own directory. `seen`, where given, keeps the DOS name of each
  // host directory met, for a list of paths that share their start (PATH's
  // /usr/local/sbin and /usr/local/bin), each component looked at once.
  using SeenNames = std::vector<std::pair<std::string, std::string>>;
  std::optional<DosPath> to_dos(std::string_view host_path, SeenNames* seen = nullptr) const;

  // Host directory in which a child started "in the current directory"
  // runs: the host directory of the current drive's current directory.
  Result<std::string> current_host_directory() const;

  // Called with the drive letter when a mapped drive's host directory is
  // gone (the drive is "not ready"); the machine routes this to the
  // critical-error interrupt.
  std::function<void(char drive)> on_not_ready;

 private:
  struct Drive {
    std::string host;  // without trailing slash; "" is the host root
    std::vector<std::string> cwd;
    bool mapped = false;
    bool read_only = false;
  };
  const Drive* drive(char letter) const;
  Drive* drive(char letter);
  bool is_directory(const std::string& host) const;
  // resolve, giving also the DOS name of each component found.
  Result<HostPath> walk(const DosPath& path, std::vector<std::string>* dos_names) const;

  host::Directories& directories_;
  std::array<Drive, 26> drives_{};
  char current_drive_ = 'C';
  std::vector<std::string> bad_settings_;
};

}  // namespace dos
