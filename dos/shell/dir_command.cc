// DIR in the DOS listing format.
#include <set>

#include "dos/command_tail.h"
#include "dos/format.h"
#include "dos/shell/dir_options.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/names.h"
#include "dos/shell/output.h"

namespace dos::shell {
namespace {

// Lines of a screenful for /P: a 25-row screen less the pause line and the
// line the prompt comes back on.
constexpr int kPageLines = 23;
constexpr int kWideColumns = 5;

// DIR's output, in large pieces, with a pause after each screenful under
// /P. The pause reads a key from the command's input and does not wait at
// its end.
class Pager {
 public:
  Pager(const Io& io, bool pause) : io_(io), out_(*io.host, io.output), pause_(pause) {}
  void set_directory(std::string text) { directory_ = std::move(text); }

  void write(std::string_view text) {
    if (!pause_) return out_.write_text(text);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n' || ++lines_ != kPageLines) continue;
      out_.write_text(text.substr(start, i + 1 - start));
      start = i + 1;
      wait();
    }
    out_.write_text(text.substr(start));
  }

 private:
  void wait() {
    out_.write_text("Press any key to continue . . .\n");
    out_.flush();
    if (io_.input >= 0) read_one_byte(*io_.host, io_.input);
    out_.write_text("\n(continuing " + directory_ + ")\n");
    lines_ = 2;
  }

  const Io& io_;
  CommandOutput out_;
  bool pause_;
  int lines_ = 0;
  std::string directory_;
};

struct Totals {
  unsigned long files = 0;
  unsigned long long bytes = 0;
};

// "FILE.TXT" -> "FILE" and "TXT".
std::pair<std::string, std::string> name_fields(const std::string& name) {
  if (name == "." || name == "..") return {name, ""};
  size_t dot = name.find('.');
  if (dot == std::string::npos) return {name, ""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return text;
}

std::string date_text(uint16_t date) {
  return dos::format("%02u-%02u-%02u", (date >> 5) & 0x0Fu, date & 0x1Fu, ((date >> 9) + 1980u) % 100u);
}

std::string time_text(uint16_t time) {
  unsigned hour = time >> 11;
  const unsigned minute = (time >> 5) & 0x3Fu;
  const char half = hour < 12 ? 'a' : 'p';
  hour %= 12;
  if (hour == 0) hour = 12;
  return dos::format("%2u:%02u%c", hour, minute, half);
}

unsigned long long bytes_free(const Drives& drives, std::string_view dos_dir) {
  Result<HostPath> host = drives.resolve(dos_dir);
  if (!host.ok()) return 0;
  host::Outcome<host::FileSystemInfo> fs = drives.host().file_system(host->path);
  return fs.ok() ? fs->free_bytes : 0;
}

std::string count_line(const Totals& t) { return dos::format("%9lu file(s) %10llu bytes\n", t.files, t.bytes); }

// What DIR searches for: everything its /A switch may show.
constexpr uint8_t kSearched = attr::directory | attr::hidden | attr::system;

class Lister {
 public:
  Lister(Machine& machine, const DirOptions& options, std::string name_pattern, Pager& out)
      : machine_(machine), options_(options), name_pattern_(std::move(name_pattern)), out_(out) {}

  // Lists the matching entries of `dir`, and with /S those of the
  // directories below it; true when something was listed. `found` is the
  // search of `dir` when it has been made already.
  bool list(const std::string& dir, Result<DirSearch>* found = nullptr) {
    const std::string dir_text = dos_upper(dir);
    if (!first_visit(dir_text)) return false;
    out_.set_directory(dir_text);
    std::vector<FindRecord> all = found ? records_of(*found) : matching(join_path(dir_text, name_pattern_));
    std::vector<FindRecord> entries = shown(all);
    bool listed = !entries.empty();
    if (listed) {
      show(dir_text, entries);
    } else if (!options_.subdirectories && !options_.bare) {
      out_.write(dos::format(" Directory of %s\n\n", dir_text.c_str()));
    }
    if (options_.subdirectories) {
      // Every entry was looked at once already when the pattern takes all.
      if (name_pattern_ != "*.*") all = matching(join_path(dir_text, "*.*"));
      for (const FindRecord& sub : all) {
        if (!(sub.attributes & attr::directory) || sub.name == "." || sub.name == "..") continue;
        if (!dir_shows(options_, sub.attributes)) continue;  // /A decides which are gone into too
        listed = list(join_path(dir_text, sub.name)) || listed;
      }
    }
    return listed;
  }

  const Totals& totals() const { return totals_; }

 private:
  // Every entry DIR may show or descend into, hidden ones too.
  std::vector<FindRecord> matching(const std::string& pattern) {
    Result<DirSearch> search = machine_.files().find_first(pattern, kSearched);
    return records_of(search);
  }

  static std::vector<FindRecord> records_of(Result<DirSearch>& search) {
    std::vector<FindRecord> out;
    if (!search.ok()) return out;
    do {
      out.push_back(search->current());
    } while (search->next());
    return out;
  }

  std::vector<FindRecord> shown(const std::vector<FindRecord>& all) const {
    std::vector<FindRecord> out;
    out.reserve(all.size());
    for (const FindRecord& r : all) {
      if (dir_shows(options_, r.attributes)) out.push_back(r);
    }
    return out;
  }

  void show(const std::string& dir_text, std::vector<FindRecord>& entries) {
    sort_dir_entries(entries, options_.order);
    if (!options_.bare) out_.write(dos::format(" Directory of %s\n\n", dir_text.c_str()));
    Totals here;
    int column = 0;
    for (const FindRecord& r : entries) {
      const bool is_dir = (r.attributes & attr::directory) != 0;
      ++here.files;
      if (!is_dir) here.bytes += r.size;
      const std::string name = options_.lower ? lower(r.name) : r.name;
      if (options_.bare) {
        if (r.name == "." || r.name == "..") continue;
        std::string line = options_.subdirectories ? join_path(dir_text, r.name) : r.name;
        out_.write((options_.lower ? lower(line) : line) + "\n");
      } else if (options_.wide) {
        const std::string shown = is_dir ? "[" + name + "]" : name;
        std::string cell = dos::format("%-16s", shown.c_str());
        if (++column == kWideColumns) {
          cell += "\n";
          column = 0;
        }
        out_.write(cell);
      } else {
        auto [base, ext] = name_fields(name);
        const std::string size = is_dir ? std::string(" <DIR>    ") : dos::format("%10u", r.size);
        out_.write(dos::format("%-8s %-3s%s %s  %s\n", base.c_str(), ext.c_str(), size.c_str(),
                               date_text(r.date).c_str(), time_text(r.time).c_str()));
      }
    }
    if (column != 0) out_.write("\n");
    totals_.files += here.files;
    totals_.bytes += here.bytes;
    if (options_.bare) return;
    out_.write(count_line(here));
    if (options_.subdirectories) out_.write("\n");
  }

  // A host link back up the tree would make /S endless: each host
  // directory is listed once.
  bool first_visit(const std::string& dir_text) {
    Result<HostPath> host = machine_.drives().resolve(dir_text);
    if (!host.ok()) return true;
    host::Outcome<host::FileInfo> info = machine_.host().info(host->path);
    if (!info.ok()) return true;
    return visited_.insert({info->device, info->inode}).second;
  }

  Machine& machine_;
  const DirOptions& options_;
  std::string name_pattern_;
  Pager& out_;
  Totals totals_;
  std::set<std::pair<uint64_t, uint64_t>> visited_;
};

}  // namespace

void dir_command(Interpreter& shell, std::string_view rest, const Io& io) {
  DirOptions options;
  std::vector<std::string> paths;
  // DIRCMD holds the user's default switches; the command's own come after.
  std::vector<std::string> args = split_arguments(shell.variable("DIRCMD").value_or(""));
  for (std::string& a : split_arguments(rest)) args.push_back(std::move(a));
  for (const std::string& a : args) {
    if (a.size() < 2 || a.front() != '/') {
      paths.push_back(a);
      continue;
    }
    std::string error = apply_dir_switches(a, options);
    if (!error.empty()) return print(*io.host, io.output, "%s\n", error.c_str());
  }
  if (paths.size() > 1) return print(*io.host, io.output, "%s - %s\n", message::too_many_parameters, paths[1].c_str());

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
  if (!dir.ok()) return print_error(*io.host, io.output, dir.error(), pattern, drives.current_drive());

  // One search, which the listing below takes over: each entry is looked
  // at once.
  Result<DirSearch> search = machine.files().find_first(pattern, kSearched);
  if (!search.ok() && (search.error() == Error::invalid_drive || search.error() == Error::not_ready))
    return print_error(*io.host, io.output, search.error(), pattern, drives.current_drive());

  Pager out(io, options.pause);
  if (!options.bare) out.write(dos::format("\n Volume in drive %c has no label\n", dir->drive));
  if (!search.ok() && search.error() == Error::path_not_found) {
    if (!options.bare) out.write(dos::format(" Directory of %s\n\n", dos_upper(dir->text()).c_str()));
    return out.write(std::string(message::path_not_found) + "\n");
  }
  Lister lister(machine, options, std::string(parts.name), out);
  const bool listed = lister.list(dir->text(), &search);
  if (!listed) {
    if (options.subdirectories && !options.bare) out.write("\n");
    return out.write(std::string(message::file_not_found) + "\n");
  }
  if (options.bare) return;
  if (options.subdirectories) out.write("Total files listed:\n" + count_line(lister.totals()));
  out.write(dos::format("%28llu bytes free\n", bytes_free(drives, dir_text)));
}

}  // namespace dos::shell
