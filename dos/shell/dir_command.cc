// DIR in the DOS listing format.
#include <sys/statvfs.h>

#include "dos/command_tail.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/names.h"
#include "dos/shell/output.h"

namespace dos::shell {
namespace {

struct Listing {
  bool wide = false;
  bool bare = false;
  bool all = false;  // hidden and system entries too
};

// "FILE.TXT" -> "FILE" and "TXT".
std::pair<std::string, std::string> name_fields(const std::string& name) {
  if (name == "." || name == "..") return {name, ""};
  size_t dot = name.find('.');
  if (dot == std::string::npos) return {name, ""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string date_text(uint16_t date) {
  char out[16];
  std::snprintf(out, sizeof out, "%02u-%02u-%02u", (date >> 5) & 0x0Fu, date & 0x1Fu,
                ((date >> 9) + 1980u) % 100u);
  return out;
}

std::string time_text(uint16_t time) {
  unsigned hour = time >> 11;
  const unsigned minute = (time >> 5) & 0x3Fu;
  const char half = hour < 12 ? 'a' : 'p';
  hour %= 12;
  if (hour == 0) hour = 12;
  char out[16];
  std::snprintf(out, sizeof out, "%2u:%02u%c", hour, minute, half);
  return out;
}

unsigned long long bytes_free(const Drives& drives, std::string_view dos_dir) {
  Result<HostPath> host = drives.resolve(dos_dir);
  struct statvfs vfs {};
  if (!host.ok() || ::statvfs(host->path.c_str(), &vfs) != 0) return 0;
  return static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
}

}  // namespace

void dir_command(Interpreter& shell, std::string_view rest, const Io& io) {
  Listing listing;
  std::vector<std::string> paths;
  for (const std::string& a : split_arguments(rest)) {
    if (a.size() < 2 || a.front() != '/') {
      paths.push_back(a);
      continue;
    }
    // Switches may come together: /W/P.
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] == '/') continue;
      const char s = dos_upper(a[i]);
      if (s == 'W') {
        listing.wide = true;
      } else if (s == 'B') {
        listing.bare = true;
      } else if (s == 'A') {
        listing.all = true;
        while (i + 1 < a.size() && a[i + 1] != '/') ++i;  // attribute letters: all are shown
      } else if (s != 'P') {  // no pausing: nobody reads the screen
        print(io.output, "Invalid switch - /%c\n", a[i]);
        return;
      }
    }
  }
  if (paths.size() > 1) return print(io.output, "%s - %s\n", message::too_many_parameters, paths[1].c_str());

  Machine& machine = shell.machine();
  const Drives& drives = machine.drives();
  std::string pattern = paths.empty() ? std::string() : paths[0];
  const PathParts typed = split_path(pattern);
  if (typed.name.empty()) {
    pattern += "*.*";
  } else if (!has_wildcards(pattern)) {
    Result<uint8_t> a = machine.files().attributes(pattern);
    if (a.ok() && (*a & attr::directory)) {
      pattern = join_path(pattern, "*.*");
    } else if (typed.name.find('.') == std::string_view::npos) {
      pattern += ".*";  // DIR NAME lists NAME with any extension
    }
  } else if (typed.name.find('.') == std::string_view::npos) {
    pattern += ".*";
  }
  const PathParts parts = split_path(pattern);
  const std::string dir_text = parts.directory.empty() ? std::string(".") : std::string(parts.directory);
  Result<DosPath> dir = drives.absolute(dir_text);
  if (!dir.ok()) return print_error(io.output, dir.error(), pattern, drives.current_drive());

  Result<DirSearch> search = machine.files().find_first(
      pattern, static_cast<uint8_t>(attr::directory | (listing.all ? attr::hidden | attr::system : 0)));
  if (!search.ok() && (search.error() == Error::invalid_drive || search.error() == Error::not_ready))
    return print_error(io.output, search.error(), pattern, drives.current_drive());

  if (!listing.bare) {
    print(io.output, "\n Volume in drive %c has no label\n", dir->drive);
    print(io.output, " Directory of %s\n\n", dos_upper(dir->text()).c_str());
  }
  if (!search.ok()) {
    print(io.output, "%s\n", search.error() == Error::path_not_found ? message::path_not_found
                                                                     : message::file_not_found);
    return;
  }

  unsigned long count = 0;
  unsigned long long total = 0;
  int column = 0;
  do {
    const FindRecord& r = search->current();
    const bool is_dir = (r.attributes & attr::directory) != 0;
    ++count;
    if (!is_dir) total += r.size;
    auto [base, ext] = name_fields(r.name);
    if (listing.bare) {
      if (r.name != "." && r.name != "..") write_text(io.output, r.name + "\n");
    } else if (listing.wide) {
      const std::string shown = is_dir ? "[" + r.name + "]" : r.name;
      print(io.output, "%-16s", shown.c_str());
      if (++column == 5) {
        write_text(io.output, "\n");
        column = 0;
      }
    } else if (is_dir) {
      print(io.output, "%-8s %-3s <DIR>     %s  %s\n", base.c_str(), ext.c_str(), date_text(r.date).c_str(),
            time_text(r.time).c_str());
    } else {
      print(io.output, "%-8s %-3s%10u %s  %s\n", base.c_str(), ext.c_str(), r.size, date_text(r.date).c_str(),
            time_text(r.time).c_str());
    }
  } while (search->next());
  if (listing.bare) return;
  if (column != 0) write_text(io.output, "\n");
  print(io.output, "%9lu file(s) %10llu bytes\n", count, total);
  print(io.output, "%28llu bytes free\n", bytes_free(drives, dir_text));
}

}  // namespace dos::shell
