// TYPE, COPY, DEL/ERASE and REN/RENAME.
#include <array>

#include "dos/command_tail.h"
#include "dos/shell/command_line.h"
#include "dos/shell/copy_join.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/names.h"
#include "dos/shell/output.h"

namespace dos::shell {
namespace {

constexpr uint8_t kCtrlZ = 0x1A;

struct Arguments {
  std::vector<std::string> names;
  std::vector<std::string> switches;  // upper case, without the slash
};

Arguments parse_arguments(std::string_view rest) {
  Arguments out;
  for (std::string& a : split_arguments(rest)) {
    if (a.size() > 1 && a.front() == '/') {
      out.switches.push_back(dos_upper(std::string_view(a).substr(1)));
    } else {
      out.names.push_back(std::move(a));
    }
  }
  return out;
}

bool has_switch(const Arguments& args, std::string_view name) {
  for (const std::string& s : args.switches)
    if (s == name) return true;
  return false;
}

bool is_directory(FileSystem& files, std::string_view path) {
  if (has_wildcards(path)) return false;
  Result<uint8_t> a = files.attributes(path);
  return a.ok() && (*a & attr::directory) != 0;
}

bool names_a_directory(FileSystem& files, std::string_view path) {
  if (path.empty()) return true;
  const char last = path.back();
  if (last == '\\' || last == '/' || (path.size() == 2 && last == ':')) return true;
  return is_directory(files, path);
}

std::vector<std::string> matching_names(DirSearch& search) {
  // Find-first has already made the first entry current.
  std::vector<std::string> out;
  do {
    out.push_back(search.current().name);
  } while (search.next());
  return out;
}

// A Y or N answer read from the command's input; end of input is no.
bool answered_yes(const Io& io) {
  if (io.input < 0) {
    write_text(*io.host, io.output, "\n");
    return false;
  }
  std::string line;
  for (;;) {
    std::optional<char> c = read_one_byte(*io.host, io.input);
    if (!c || *c == '\n') break;
    line += *c;
  }
  std::string_view answer = trim(line);
  write_text(*io.host, io.output, std::string(answer.substr(0, 1)) + "\n");
  return !answer.empty() && (answer.front() == 'Y' || answer.front() == 'y');
}

enum class CopyOutcome { copied, onto_itself, failed };

// Copies one file whole.
CopyOutcome copy_one(Machine& machine, const std::string& from, const std::string& to, const Io& io) {
  FileSystem& files = machine.files();
  const char drive = machine.drives().current_drive();
  Result<HostPath> src = machine.drives().resolve(from);
  Result<HostPath> dst = machine.drives().resolve(to);
  if (src.ok() && dst.ok() && dst->exists && src->path == dst->path) return CopyOutcome::onto_itself;

  Result<File> in = files.open(from, OpenMode{});
  if (!in.ok()) {
    print_error(*io.host, io.output, in.error(), from, drive);
    return CopyOutcome::failed;
  }
  Result<File> out = files.create(to);
  if (!out.ok()) {
    print_error(*io.host, io.output, out.error(), to, drive);
    return CopyOutcome::failed;
  }
  std::array<uint8_t, 65536> buffer{};
  for (;;) {
    Result<size_t> n = in->read(buffer);
    if (!n.ok()) {
      print_error(*io.host, io.output, n.error(), from, drive);
      return CopyOutcome::failed;
    }
    if (*n == 0) break;
    Result<size_t> written = out->write(std::span<const uint8_t>(buffer.data(), *n));
    if (!written.ok() || *written != *n) {
      if (written.ok()) {
        print(*io.host, io.output, "%s\n", message::disk_full);
      } else {
        print_error(*io.host, io.output, written.error(), to, drive);
      }
      out->close();
      files.remove(to);
      return CopyOutcome::failed;
    }
  }
  // COPY keeps the file's date and time.
  if (Result<HostStamp> stamp = in->host_stamp(); stamp.ok()) out->set_host_stamp(*stamp);
  if (out->close() != Error::none) {
    print(*io.host, io.output, "%s\n", message::disk_full);
    return CopyOutcome::failed;
  }
  return CopyOutcome::copied;
}

}  // namespace

void type_command(Interpreter& shell, std::string_view rest, const Io& io) {
  Arguments args = parse_arguments(rest);
  if (args.names.empty()) return print(*io.host, io.output, "%s\n", message::parameter_missing);
  const std::string& name = args.names[0];
  Result<File> file = has_wildcards(name) ? Result<File>::failure(Error::file_not_found)
                                          : shell.machine().files().open(name, OpenMode{});
  if (!file.ok()) {
    if (file.error() == Error::file_not_found || file.error() == Error::path_not_found) {
      print(*io.host, io.output, "%s - %s\n", message::file_not_found, name.c_str());
    } else {
      print_error(*io.host, io.output, file.error(), name, shell.machine().drives().current_drive());
    }
    return;
  }
  // The file as it is up to its end-of-file mark, but every line ending in
  // CR LF: the output is DOS text.
  std::array<uint8_t, 65536> buffer{};
  std::string out;
  bool after_cr = false;
  for (;;) {
    Result<size_t> n = file->read(buffer);
    if (!n.ok() || *n == 0) break;
    out.clear();
    bool ended = false;
    for (size_t i = 0; i < *n; ++i) {
      const auto c = static_cast<char>(buffer[i]);
      if (buffer[i] == kCtrlZ) {
        ended = true;
        break;
      }
      if (c == '\n' && !after_cr) out += '\r';
      out += c;
      after_cr = c == '\r';
    }
    write_bytes(*io.host, io.output, out);
    if (ended) break;
  }
}

void copy_command(Interpreter& shell, std::string_view rest, const Io& io) {
  if (joins_files(rest)) return joined_copy(shell, rest, io);
  Arguments args = parse_arguments(rest);
  if (args.names.empty()) return print(*io.host, io.output, "%s\n", message::parameter_missing);
  if (args.names.size() > 2)
    return print(*io.host, io.output, "%s - %s\n", message::too_many_parameters, args.names[2].c_str());
  // A text-mode copy of one file: up to its Ctrl-Z, with one added.
  if (has_switch(args, "A") && args.names.size() == 2 && !has_wildcards(args.names[0]))
    return joined_copy(shell, rest, io);
  Machine& machine = shell.machine();
  FileSystem& files = machine.files();
  const std::string& source = args.names[0];
  const std::string target = args.names.size() > 1 ? args.names[1] : std::string();

  const bool whole_directory = is_directory(files, source);
  const std::string pattern = whole_directory ? join_path(source, "*.*") : source;
  const PathParts from = split_path(pattern);
  // A device is copied from as one file: a search never lists one.
  Result<DirSearch> search = device_named(source) != Device::none
                                 ? Result<DirSearch>(DirSearch({FindRecord{.name = std::string(from.name)}}))
                                 : files.find_first(pattern, 0);
  if (!search.ok()) {
    if (search.error() == Error::file_not_found || search.error() == Error::path_not_found) {
      print(*io.host, io.output, "%s - %s\n", message::file_not_found, source.c_str());
    } else {
      print_error(*io.host, io.output, search.error(), source, machine.drives().current_drive());
    }
    print(*io.host, io.output, "%9d file(s) copied\n", 0);
    return;
  }
  const std::vector<std::string> matched = matching_names(*search);
  const bool many = whole_directory || has_wildcards(from.name);
  const bool into_directory = names_a_directory(files, target);
  const bool ends_in_separator = !target.empty() && (target.back() == '\\' || target.back() == '/');
  if (ends_in_separator && target.size() > 1 && target[target.size() - 2] != ':' && !is_directory(files, target)) {
    // A target that names a directory, which is not there.
    print(*io.host, io.output, "%s\n", message::invalid_directory);
    print(*io.host, io.output, "%9d file(s) copied\n", 0);
    return;
  }
  const PathParts to = split_path(target);
  const bool target_wild = has_wildcards(to.name);
  if (many && !into_directory && !target_wild) {
    // Several files into one named file are joined, as DOS does.
    std::vector<JoinSource> sources;
    const bool binary = has_switch(args, "B");
    for (const std::string& name : matched) sources.push_back({std::string(from.directory) + name, binary});
    return join_into(shell, sources, target, binary, true, io);
  }

  int copied = 0;
  for (const std::string& name : matched) {
    const std::string from_path = std::string(from.directory) + name;
    std::string to_path;
    if (into_directory) {
      to_path = join_path(target, name);
    } else if (target_wild) {
      to_path = std::string(to.directory) + fill_wildcards(to.name, name);
    } else {
      to_path = target;
    }
    if (many) write_text(*io.host, io.output, from_path + "\n");
    CopyOutcome outcome = copy_one(machine, from_path, to_path, io);
    if (outcome == CopyOutcome::onto_itself) {
      print(*io.host, io.output, "%s\n", message::copied_onto_itself);
      continue;
    }
    if (outcome == CopyOutcome::failed) break;
    ++copied;
  }
  print(*io.host, io.output, "%9d file(s) copied\n", copied);
}

void del_command(Interpreter& shell, std::string_view rest, const Io& io) {
  Arguments args = parse_arguments(rest);
  if (args.names.empty()) return print(*io.host, io.output, "%s\n", message::parameter_missing);
  Machine& machine = shell.machine();
  FileSystem& files = machine.files();
  const std::string& target = args.names[0];
  const std::string pattern = is_directory(files, target) ? join_path(target, "*.*") : target;
  const PathParts parts = split_path(pattern);
  if (name_template(parts.name) == std::string(11, '?')) {
    write_text(*io.host, io.output, "All files in directory will be deleted!\nAre you sure (Y/N)?");
    if (!answered_yes(io)) return;
  }
  Result<DirSearch> search = files.find_first(pattern, 0);
  if (!search.ok()) return print_error(*io.host, io.output, search.error(), target, machine.drives().current_drive());
  const bool ask_each = has_switch(args, "P");
  for (const std::string& name : matching_names(*search)) {
    const std::string path = std::string(parts.directory) + name;
    if (ask_each) {
      write_text(*io.host, io.output, path + ",    Delete (Y/N)?");
      if (!answered_yes(io)) continue;
    }
    Error e = files.remove(path);
    if (e != Error::none) print_error(*io.host, io.output, e, path, machine.drives().current_drive());
  }
}

void ren_command(Interpreter& shell, std::string_view rest, const Io& io) {
  Arguments args = parse_arguments(rest);
  if (args.names.size() < 2) return print(*io.host, io.output, "%s\n", message::parameter_missing);
  const std::string& source = args.names[0];
  const std::string& target = args.names[1];
  if (target.find_first_of(":\\/") != std::string::npos)
    return print(*io.host, io.output, "%s - %s\n", message::invalid_parameter, target.c_str());
  Machine& machine = shell.machine();
  Result<DirSearch> search = machine.files().find_first(source, 0);
  if (!search.ok()) {
    if (search.error() == Error::invalid_drive || search.error() == Error::not_ready)
      return print_error(*io.host, io.output, search.error(), source, machine.drives().current_drive());
    return print(*io.host, io.output, "%s\n", message::duplicate_or_missing);
  }
  const std::string_view directory = split_path(source).directory;
  bool failed = false;
  for (const std::string& name : matching_names(*search)) {
    const std::string new_name = has_wildcards(target) ? fill_wildcards(target, name) : target;
    if (machine.files().rename(std::string(directory) + name, std::string(directory) + new_name) !=
        Error::none)
      failed = true;
  }
  if (failed) print(*io.host, io.output, "%s\n", message::duplicate_or_missing);
}

}  // namespace dos::shell
