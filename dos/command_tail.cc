#include "dos/command_tail.h"

#include "dos/drives.h"

namespace dos {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool starts_with_drive(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// The host path of a DOS path whose directories are not all there: the
// components are joined below the drive's root as typed.
std::string literal_host_path(const Drives& drives, const DosPath& path) {
  std::string out = drives.host_root(path.drive).value_or("");
  for (const std::string& part : path.parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

std::vector<std::string> split_arguments(std::string_view tail) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && is_blank(tail[i])) ++i;
    if (i == tail.size()) break;
    std::string argument;
    bool quoted = false;
    for (; i < tail.size() && (quoted || !is_blank(tail[i])); ++i) {
      if (tail[i] == '"') {
        quoted = !quoted;
        continue;
      }
      argument += tail[i];
    }
    out.push_back(std::move(argument));
  }
  return out;
}

std::string host_argument(const Drives& drives, std::string_view argument) {
  const std::string literal(argument);
  if (starts_with_drive(argument)) {
    if (!drives.is_mapped(argument[0])) return literal;
    Result<HostPath> host = drives.resolve(argument);
    if (host.ok()) return host->path;
    Result<DosPath> abs = drives.absolute(argument);
    return abs.ok() ? literal_host_path(drives, *abs) : literal;
  }
  const size_t slash = argument.find('\\');
  if (slash == std::string_view::npos) return literal;
  Result<HostPath> host = drives.resolve(argument);
  if (!host.ok()) return literal;
  // "\d+" is more likely a pattern than a new file in the root: a path
  // without a named directory counts only when the entry is there.
  const bool names_directory = argument.find_last_of("\\/") > 0;
  return host->exists || names_directory ? host->path : literal;
}

std::vector<PathArgument> path_arguments(const Drives& drives, std::string_view tail) {
  std::vector<PathArgument> out;
  for (std::string& argument : split_arguments(tail)) {
    std::string host = host_argument(drives, argument);
    if (host != argument) out.push_back({std::move(host), std::move(argument)});
  }
  return out;
}

std::vector<std::string> host_arguments(const Drives& drives, std::string_view tail) {
  std::vector<std::string> out = split_arguments(tail);
  for (std::string& argument : out) argument = host_argument(drives, argument);
  return out;
}

}  // namespace dos
