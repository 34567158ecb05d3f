#include "dos/shell/copy_join.h"

#include <array>
#include <optional>

#include "dos/devices.h"
#include "dos/shell/command_line.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/names.h"
#include "dos/shell/output.h"

namespace dos::shell {
namespace {

constexpr uint8_t kCtrlZ = 0x1A;

struct Part {
  std::string name;
  bool binary = false;
};

struct JoinArguments {
  std::vector<Part> sources;
  std::optional<Part> target;
  std::string error;  // a message when the arguments do not make a COPY
};

// A switch is '/' and one letter standing alone: "/A", "A.TXT/B". A '/'
// inside a name is a path separator.
bool switch_at(std::string_view text, size_t i) {
  if (text[i] != '/' || i + 1 >= text.size()) return false;
  const size_t after = i + 2;
  return after == text.size() || is_blank(text[after]) || text[after] == '+' || text[after] == '/' ||
         text[after] == ',';
}

// Before the first switch, names are binary for a plain copy and text for
// a join, as DOS has it.
JoinArguments parse(std::string_view rest, bool binary) {
  JoinArguments out;
  bool after_plus = false;
  Part* last = nullptr;  // the name a switch right after it applies to
  size_t i = 0;
  while (i < rest.size()) {
    const char c = rest[i];
    if (is_blank(c) || c == ',') {
      ++i;
      continue;
    }
    if (c == '+') {
      after_plus = true;
      last = nullptr;
      ++i;
      continue;
    }
    if (switch_at(rest, i)) {
      const char s = dos_upper(rest[i + 1]);
      if (s == 'A' || s == 'B') {
        binary = s == 'B';
        if (last) last->binary = binary;
      } else if (s != 'V') {  // verifying is what the host's disk does anyway
        out.error = "Invalid switch - /" + std::string(1, rest[i + 1]);
        return out;
      }
      i += 2;
      continue;
    }
    size_t end = i;
    while (end < rest.size() && !is_blank(rest[end]) && rest[end] != '+' && rest[end] != ',' &&
           !switch_at(rest, end))
      ++end;
    Part part{std::string(rest.substr(i, end - i)), binary};
    if (out.sources.empty() || after_plus) {
      out.sources.push_back(std::move(part));
      last = &out.sources.back();
    } else if (!out.target) {
      out.target = std::move(part);
      last = &*out.target;
    } else {
      out.error = std::string(message::too_many_parameters) + " - " + part.name;
      return out;
    }
    after_plus = false;
    i = end;
  }
  return out;
}

bool names_a_directory(FileSystem& files, std::string_view path) {
  if (path.empty()) return false;
  const char last = path.back();
  if (last == '\\' || last == '/' || (path.size() == 2 && last == ':')) return true;
  if (has_wildcards(path)) return false;
  Result<uint8_t> a = files.attributes(path);
  return a.ok() && (*a & attr::directory) != 0;
}

// A name for the temporary in `directory` that nothing has yet.
std::optional<std::string> free_name(FileSystem& files, std::string_view directory) {
  const unsigned base = static_cast<unsigned>(files.host().process_id()) % 100000u;
  for (unsigned k = 0; k < 1000; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "ZC%05u.$%02u", (base + k) % 100000u, k % 100u);
    std::string path = std::string(directory) + name;
    // A missing directory shows when the temporary is created.
    if (!files.attributes(path).ok()) return path;
  }
  return std::nullopt;
}

enum class Appended { ok, read_failed, disk_full };

Appended append_file(FileSystem& files, const JoinSource& source, File& out, const Io& io, char drive) {
  Result<File> in = files.open(source.path, OpenMode{});
  if (!in.ok()) {
    print_error(*io.host, io.output, in.error(), source.path, drive);
    return Appended::read_failed;
  }
  std::array<uint8_t, 65536> buffer{};
  for (;;) {
    Result<size_t> n = in->read(buffer);
    if (!n.ok()) {
      print_error(*io.host, io.output, n.error(), source.path, drive);
      return Appended::read_failed;
    }
    if (*n == 0) return Appended::ok;
    size_t take = *n;
    bool ended = false;
    if (!source.binary) {
      for (size_t k = 0; k < take; ++k) {
        if (buffer[k] == kCtrlZ) {
          take = k;
          ended = true;
          break;
        }
      }
    }
    Result<size_t> written = out.write(std::span<const uint8_t>(buffer.data(), take));
    if (!written.ok() || *written != take) return Appended::disk_full;
    if (ended) return Appended::ok;
  }
}

}  // namespace

bool joins_files(std::string_view rest) { return rest.find('+') != std::string_view::npos; }

void joined_copy(Interpreter& shell, std::string_view rest, const Io& io) {
  const bool plus = joins_files(rest);
  JoinArguments args = parse(rest, !plus);
  if (!args.error.empty()) return print(*io.host, io.output, "%s\n", args.error.c_str());
  if (args.sources.empty()) return print(*io.host, io.output, "%s\n", message::parameter_missing);
  FileSystem& files = shell.machine().files();
  std::vector<JoinSource> sources;
  for (const Part& part : args.sources) {
    if (device_named(part.name) != Device::none) {
      sources.push_back({part.name, part.binary});  // never listed, read as it is
      continue;
    }
    // A part that names nothing is passed over, as DOS does.
    Result<DirSearch> search = files.find_first(part.name, 0);
    if (!search.ok()) continue;
    const std::string_view directory = split_path(part.name).directory;
    do {
      sources.push_back({std::string(directory) + search->current().name, part.binary});
    } while (search->next());
  }
  if (sources.empty()) {
    print(*io.host, io.output, "%s - %s\n", message::file_not_found, args.sources.front().name.c_str());
    print(*io.host, io.output, "%9d file(s) copied\n", 0);
    return;
  }
  std::string target = sources.front().path;  // no target: append to the first
  bool target_binary = args.sources.front().binary;
  if (args.target) {
    target_binary = args.target->binary;
    target = names_a_directory(files, args.target->name)
                 ? join_path(args.target->name, split_path(sources.front().path).name)
                 : args.target->name;
    if (has_wildcards(target)) {
      print(*io.host, io.output, "%s - %s\n", message::invalid_parameter, args.target->name.c_str());
      print(*io.host, io.output, "%9d file(s) copied\n", 0);
      return;
    }
  }
  if (!plus && files.same_file(sources.front().path, target)) {
    print(*io.host, io.output, "%s\n", message::copied_onto_itself);
    print(*io.host, io.output, "%9d file(s) copied\n", 0);
    return;
  }
  join_into(shell, sources, target, target_binary, plus || sources.size() > 1, io);
}

void join_into(Interpreter& shell, const std::vector<JoinSource>& sources, const std::string& target,
               bool target_binary, bool show_names, const Io& io) {
  Machine& machine = shell.machine();
  FileSystem& files = machine.files();
  const char drive = machine.drives().current_drive();
  auto fail = [&io](int copied) { print(*io.host, io.output, "%9d file(s) copied\n", copied); };

  // A device takes the joined text as it comes: there is no file to keep.
  const bool to_device = device_named(target) != Device::none;
  std::optional<std::string> temp = to_device ? target : free_name(files, split_path(target).directory);
  if (!temp) {
    print(*io.host, io.output, "%s\n", message::access_denied);
    return fail(0);
  }
  Result<File> out = files.create(*temp);
  if (!out.ok()) {
    print_error(*io.host, io.output, out.error(), target, drive);
    return fail(0);
  }
  Appended result = Appended::ok;
  for (size_t k = 0; k < sources.size(); ++k) {
    const JoinSource& source = sources[k];
    if (show_names) write_text(*io.host, io.output, source.path + "\n");
    if (k > 0 && files.same_file(source.path, target)) {
      // Only as the first source does the target keep its text.
      print(*io.host, io.output, "%s\n", message::destination_lost);
      continue;
    }
    result = append_file(files, source, *out, io, drive);
    if (result != Appended::ok) break;
  }
  if (result == Appended::ok && !target_binary && !to_device) {
    const uint8_t end_mark = kCtrlZ;
    Result<size_t> written = out->write(std::span<const uint8_t>(&end_mark, 1));
    if (!written.ok() || *written != 1) result = Appended::disk_full;
  }
  if (result == Appended::ok && out->close() != Error::none) result = Appended::disk_full;
  if (result != Appended::ok) {
    if (result == Appended::disk_full && to_device) {
      print_error(*io.host, io.output, Error::write_fault, target, drive);  // a printer or serial line
    } else if (result == Appended::disk_full) {
      print(*io.host, io.output, "%s\n", message::disk_full);
    }
    out->close();
    if (!to_device) files.remove(*temp);
    return fail(0);
  }
  if (Error e = to_device ? Error::none : files.replace(*temp, target); e != Error::none) {
    print_error(*io.host, io.output, e, target, drive);
    files.remove(*temp);
    return fail(0);
  }
  print(*io.host, io.output, "%9d file(s) copied\n", 1);
}

}  // namespace dos::shell
