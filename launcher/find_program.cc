#include "launcher/find_program.h"

#include <array>
#include <string_view>

#include "dos/command_words.h"
#include "dos/drives.h"
#include "dos/process.h"
#include "dos/program_file.h"
#include "launcher/examine_path.h"

namespace zymlan::launcher {
namespace {

constexpr size_t kPathLimit = text_limit(kProgramPathSize);
constexpr std::string_view kExtensionlessAs = ".EXE";

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The kind a name with its own extension has, when the file is there.
int16_t kind_with_extension(dos::Machine& machine, const std::string& full_path, int16_t bits,
                            const std::string& extension) {
  const int16_t kind = dos::dos_iequal(extension, ".BAT") ? program_kind::batch : program_kind::program;
  if (bits & path_bits::exists) return kind;
  if (dos::is_extensionless_host_program(machine.drives(), full_path)) return program_kind::program;
  return program_kind::not_found;
}

}  // namespace

int file_exists(dos::Machine& machine, const std::string& path) {
  dos::Result<uint8_t> attributes = machine.files().attributes(path);
  return attributes.ok() && !(*attributes & dos::attr::directory) ? 1 : 0;
}

int try_extensions(dos::Machine& machine, std::string& path) {
  struct Candidate {
    std::string_view extension;
    int kind;
  };
  static constexpr std::array<Candidate, 3> kCandidates{
      {{".COM", program_kind::program}, {".EXE", program_kind::program}, {".BAT", program_kind::batch}}};
  if (path.size() + 4 > kPathLimit) return program_kind::not_found;
  const size_t end = path.size();
  // What the host's upper- and lower-case spellings tell needs no read of
  // the directory, and decides while every earlier candidate is known to
  // be missing; and the host program that comes when none of them is found
  // decides alone too (looking for a PROG.COM in another case would read
  // /usr/bin at every launch). Otherwise the search without regard to case
  // below puts them in order: UP.COM before up.bat whatever the case of the
  // word or the files.
  bool unsettled = false;
  bool later_hit = false;
  for (const Candidate& c : kCandidates) {
    path += c.extension;
    const dos::DirectProgram found = dos::direct_program_file(machine.drives(), path, false);
    if (found.host_path && !unsettled) return c.kind;
    path.resize(end);
    if (found.host_path) {
      later_hit = true;
      break;
    }
    unsettled = unsettled || !found.settled;
  }
  if (!later_hit && !dos::is_dos_command_word(path) &&
      dos::direct_program_file(machine.drives(), path, true).host_path) {
    path += kExtensionlessAs;
    return program_kind::program;
  }
  for (const Candidate& c : kCandidates) {
    path += c.extension;
    if (file_exists(machine, path)) return c.kind;
    path.resize(end);
  }
  path += kExtensionlessAs;
  if (dos::is_extensionless_host_program(machine.drives(), path)) return program_kind::program;
  path.resize(end);
  return program_kind::not_found;
}

int16_t find_program(dos::Machine& machine, LauncherState& state, std::string& path) {
  return find_program(machine, state, path, dos::getenv(machine, "PATH"));
}

int16_t find_program(dos::Machine& machine, LauncherState& state, std::string& path,
                     const std::optional<std::string>& search) {
  if (path.empty())
    return state.interpreter_path.empty() ? program_error::no_interpreter : program_kind::interpreter_alone;

  PathParts& parts = state.path_parts;
  const int16_t bits = examine_path(machine, state, path, parts, path);
  if (bits < 0) return bits;
  if ((bits & path_bits::wildcard) || !(bits & path_bits::name)) return path_error::invalid_name;

  // Kept: every PATH entry is tried with the name as first examined.
  const std::string name = parts.name + parts.extension;
  const std::string extension = parts.extension;
  const bool has_extension = (bits & path_bits::extension) != 0;
  auto resolve_here = [&](int16_t found_bits) -> int16_t {
    if (has_extension) return kind_with_extension(machine, path, found_bits, extension);
    return static_cast<int16_t>(try_extensions(machine, path));
  };

  int16_t result = resolve_here(bits);
  if (result != 0 || (bits & (path_bits::drive | path_bits::directory))) return result;

  if (!search) return program_kind::not_found;

  std::string_view rest = *search;
  while (result == 0 && !rest.empty()) {
    size_t cut = rest.find(';');
    std::string_view entry = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    while (!entry.empty() && is_white(entry.front())) entry.remove_prefix(1);
    if (entry.empty()) continue;

    const char last = entry.back();
    const bool joined = last == '\\' || last == '/' || last == ':';
    // Room for the entry, a backslash, the name and a tried extension.
    const size_t needed = entry.size() + (joined ? 0 : 1) + name.size() + (has_extension ? 0 : 4);
    if (needed > kPathLimit) continue;

    path.assign(entry);
    if (!joined) path += '\\';
    path += name;
    const int16_t entry_bits = examine_path(machine, state, path, parts, path);
    if (entry_bits > 0 && (entry_bits & path_bits::name)) result = resolve_here(entry_bits);
  }
  return result;
}

}  // namespace zymlan::launcher
