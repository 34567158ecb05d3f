/*
 * Maps a DOS program path to the host file to run. program_host_file resolves the whole path and
 * falls back on extensionless; is_extensionless_host_program asks that same helper, so the two
 * agree on the rule. direct_program_file resolves only the directory, then probes it for the last
 * component, and never tries the fallback.
 */
#include "dos/program_file.h"

#include "dos/command_words.h"

namespace dos {
namespace {

using host::is_regular_file;

// The name without a final .EXE or .COM, or nothing for other names.
std::optional<std::string_view> without_program_extension(std::string_view program) {
  if (program.size() < 4) return std::nullopt;
  std::string_view ext = program.substr(program.size() - 4);
  if (!dos_iequal(ext, ".EXE") && !dos_iequal(ext, ".COM")) return std::nullopt;
  std::string_view base = program.substr(0, program.size() - 4);
  // A bare extension names no program: "C:\BIN\.EXE" leaves "C:\BIN\", which is refused here.
  if (base.empty() || base.back() == '\\' || base.back() == '/' || base.back() == ':')
    return std::nullopt;
  return base;
}

std::optional<std::string> extensionless(const Drives& drives, std::string_view program) {
  std::optional<std::string_view> base = without_program_extension(program);
  if (!base || is_dos_command_word(*base)) return std::nullopt;
  Result<HostPath> host = drives.resolve(*base);
  if (!host.ok() || !host->exists || !is_regular_file(drives.host(), host->path)) return std::nullopt;
  if (!drives.host().can_execute(host->path)) return std::nullopt;
  return host->path;
}

bool usable(host::Host& host, const std::string& path, bool executable) {
  return is_regular_file(host, path) && (!executable || host.can_execute(path));
}

}  // namespace

DirectProgram direct_program_file(const Drives& drives, std::string_view program, bool executable) {
  const size_t cut = program.find_last_of("\\/:");
  const std::string_view name = cut == std::string_view::npos ? program : program.substr(cut + 1);
  if (name.empty()) return {true, std::nullopt};
  // The separator stays on the directory: "C:\BIN\FOO.EXE" gives "C:\BIN\", while "C:FOO.EXE"
  // gives "C:", which becomes "C:." below.
  std::string_view directory = cut == std::string_view::npos ? std::string_view() : program.substr(0, cut + 1);
  // "C:" alone is the drive's current directory, as "" is the current one.
  std::string where(directory.empty() ? std::string_view(".") : directory);
  if (where.size() == 2 && where[1] == ':') where += '.';
  Result<HostPath> dir = drives.resolve(where);
  if (!dir.ok() || !dir->exists) return {true, std::nullopt};
  const host::Direct found = host::find_direct(drives.host(), dir->path, name);
  // Only this return can be unsettled, passing on the probe's own doubt; the others are final
  // answers, so a caller need not list the directory.
  if (!found.host_name) return {found.settled, std::nullopt};
  std::string path = host::join_host(dir->path, *found.host_name);
  if (!usable(drives.host(), path, executable)) return {true, std::nullopt};
  return {true, std::move(path)};
}

Result<std::string> program_host_file(const Drives& drives, std::string_view program) {
  Result<HostPath> host = drives.resolve(program);
  if (!host.ok()) return Result<std::string>::failure(host.error());
  if (host->exists) {
    // Whatever holds the exact name ends the search: a directory called FOO.EXE gives
    // access_denied, even when an executable foo lies beside it.
    if (is_regular_file(drives.host(), host->path)) return host->path;
    return Result<std::string>::failure(Error::access_denied);
  }
  if (std::optional<std::string> found = extensionless(drives, program)) return *found;
  return Result<std::string>::failure(Error::file_not_found);
}

bool is_extensionless_host_program(const Drives& drives, std::string_view program) {
  Result<HostPath> host = drives.resolve(program);
  // A directory of that name counts as existing too, which matches program_host_file's order.
  if (!host.ok() || host->exists) return false;
  return extensionless(drives, program).has_value();
}

}  // namespace dos
