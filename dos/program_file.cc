#include "dos/program_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace dos {
namespace {

bool is_regular(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The name without a final .EXE or .COM, or nothing for other names.
std::optional<std::string_view> without_program_extension(std::string_view program) {
  if (program.size() < 4) return std::nullopt;
  std::string_view ext = program.substr(program.size() - 4);
  if (!dos_iequal(ext, ".EXE") && !dos_iequal(ext, ".COM")) return std::nullopt;
  std::string_view base = program.substr(0, program.size() - 4);
  if (base.empty() || base.back() == '\\' || base.back() == '/' || base.back() == ':')
    return std::nullopt;
  return base;
}

std::optional<std::string> extensionless(const Drives& drives, std::string_view program) {
  std::optional<std::string_view> base = without_program_extension(program);
  if (!base) return std::nullopt;
  Result<HostPath> host = drives.resolve(*base);
  if (!host.ok() || !host->exists || !is_regular(host->path)) return std::nullopt;
  if (::access(host->path.c_str(), X_OK) != 0) return std::nullopt;
  return host->path;
}

}  // namespace

Result<std::string> program_host_file(const Drives& drives, std::string_view program) {
  Result<HostPath> host = drives.resolve(program);
  if (!host.ok()) return Result<std::string>::failure(host.error());
  if (host->exists) {
    if (is_regular(host->path)) return host->path;
    return Result<std::string>::failure(Error::access_denied);
  }
  if (std::optional<std::string> found = extensionless(drives, program)) return *found;
  return Result<std::string>::failure(Error::file_not_found);
}

bool is_extensionless_host_program(const Drives& drives, std::string_view program) {
  Result<HostPath> host = drives.resolve(program);
  if (!host.ok() || host->exists) return false;
  return extensionless(drives, program).has_value();
}

}  // namespace dos
