#include "dos/shell/interpreter.h"

#include <array>
#include <cerrno>
#include <cstdlib>

#include "dos/host/descriptor.h"
#include "dos/process.h"
#include "dos/shell/command_line.h"
#include "dos/shell/dos_text.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/names.h"
#include "dos/shell/output.h"
#include "dos/shell/path_rewriter.h"
#include "dos/shell/program_search.h"
#include "dos/shell/prompt.h"

namespace dos::shell {
namespace {

constexpr char kCtrlZ = 0x1A;

using host::Descriptor;

// The temporary file between the two sides of a '|'.
class PipeFile {
 public:
  PipeFile(host::Host& host, const std::string& dir) : host_(host) {
    host::Outcome<std::pair<int, std::string>> made = host.open_unique(dir + "/zympipe");
    if (!made.ok()) return;
    fd_ = Descriptor(host, made->first);
    path_ = made->second;
  }
  ~PipeFile() {
    if (!path_.empty()) (void)host_.unlink(path_);
  }
  PipeFile(const PipeFile&) = delete;
  PipeFile& operator=(const PipeFile&) = delete;
  bool ok() const { return fd_.is_open(); }
  int fd() const { return fd_.get(); }
  Descriptor reopen() const { return Descriptor(host_, host_.open(path_, host::OpenFlags{})); }

 private:
  host::Host& host_;
  std::string path_;
  Descriptor fd_;
};

// ">>" continues a DOS text file in front of its end-of-file mark.
void drop_trailing_ctrl_z(host::Host& host, int fd) {
  host::Outcome<host::FileInfo> info = host.info(fd);
  if (!info.ok() || !info->is_regular() || info->size == 0) return;
  uint8_t last = 0;
  host::Outcome<size_t> got = host.read_at(fd, std::span(&last, 1), info->size - 1);
  if (got.ok() && *got == 1 && last == kCtrlZ) (void)host.truncate(fd, info->size - 1);
}

// Copies a host program's output into the redirection file as DOS text,
// with the host paths of its arguments given back as they were typed.
void pump_as_dos_text(const Output& output, int from, int to, PathRewriter rewriter) {
  DosTextEncoder encoder;
  std::array<uint8_t, 65536> buffer{};
  std::string rewritten;
  std::string out;
  for (;;) {
    host::Outcome<size_t> n = output.host().read(from, buffer);
    if (!n.ok() || *n == 0) break;
    rewritten.clear();
    rewriter.feed(std::string_view(reinterpret_cast<const char*>(buffer.data()), *n), rewritten);
    out.clear();
    encoder.feed(rewritten, out);
    write_bytes(output, to, out);
  }
  rewritten.clear();
  rewriter.finish(rewritten);
  out.clear();
  encoder.feed(rewritten, out);
  encoder.finish(out);
  write_bytes(output, to, out);
}

std::string whole_text(host::Host& host, const std::string& host_path) {
  std::string text;
  Descriptor fd(host, host.open(host_path, host::OpenFlags{}));
  if (!fd.is_open()) return text;
  std::array<uint8_t, 8192> buffer{};
  for (;;) {
    host::Outcome<size_t> n = host.read(fd.get(), buffer);
    if (!n.ok() || *n == 0) break;
    text.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
  return text;
}

std::vector<std::string> read_batch_lines(host::Host& host, const std::string& host_path) {
  std::vector<std::string> lines;
  std::string text = whole_text(host, host_path);
  text = text.substr(0, text.find(kCtrlZ));
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

}  // namespace

Interpreter::Interpreter(Machine& machine, host::InterruptFlag* interrupted)
    : machine_(machine), output_(machine.host()), env_(machine.start_environment()), interrupted_(interrupted) {
  // Started with its output in a file (COMMAND /C from a batch file whose
  // output a parent redirected): host programs' output is made DOS text
  // here as well.
  console_.host = &output_;
  host::Outcome<host::FileInfo> out = machine.host().info(host::kStandardOutput);
  console_.output_to_file = out.ok() && out->is_regular();
}

std::optional<std::string> Interpreter::variable(std::string_view name) const {
  return find_variable(env_, name);
}

void Interpreter::set_variable(std::string_view name, std::string_view value) {
  const std::string key = dos_upper(name);
  std::erase_if(env_, [&key](const std::string& entry) {
    return dos_iequal(std::string_view(entry).substr(0, entry.find('=')), key);
  });
  if (!value.empty()) env_.push_back(key + "=" + std::string(value));
}

void Interpreter::request_exit() {
  exit_requested_ = true;
  stop_batches_ = true;
}

std::string Interpreter::prompt() const {
  const Drives& drives = machine_.drives();
  PromptFacts facts;
  facts.drive = drives.current_drive();
  Result<std::string> cwd = drives.current_directory(facts.drive);
  facts.path = cwd.ok() ? std::string{facts.drive, ':', '\\'} + *cwd : std::string{facts.drive};
  facts.now = machine_.clock().now();
  return expand_prompt(variable("PROMPT").value_or("$P$G"), facts);
}

int Interpreter::run_line(std::string_view line) {
  execute_line(line, console_, false);
  return errorlevel_;
}

int Interpreter::run_input(int fd, bool prompt) {
  std::string pending;
  std::array<uint8_t, 4096> buffer{};
  bool ended = false;
  host::Host& host = machine_.host();
  while (!exit_requested_) {
    if (prompt) write_text(host, host::kStandardOutput, "\n" + this->prompt());
    size_t eol;
    while ((eol = pending.find('\n')) == std::string::npos && !ended) {
      host::Outcome<size_t> n = host.read(fd, buffer);
      if (!n.ok() || *n == 0) {
        ended = true;
        break;
      }
      pending.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    if (eol == std::string::npos && pending.empty()) break;
    std::string line = pending.substr(0, eol);
    pending.erase(0, eol == std::string::npos ? std::string::npos : eol + 1);
    execute_line(line, console_, false);
    if (interrupted_) *interrupted_ = 0;
  }
  if (prompt) write_text(host, host::kStandardOutput, "\n");
  return errorlevel_;
}

void Interpreter::execute_line(std::string_view line, const Io& io, bool from_batch) {
  std::string text = from_batch && batch() ? expand_batch_line(line, *batch(), *this) : std::string(line);
  // Trailing blanks belong to the command (ECHO and SET keep them).
  std::string_view s = skip_blanks(text);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  bool quiet = false;
  while (!s.empty() && s.front() == '@') {
    quiet = true;
    s = skip_blanks(s.substr(1));
  }
  if (s.empty() || s.front() == ':') return;  // nothing, or a label
  if (from_batch && echo_ && !quiet) write_text(*io.host, io.output, "\n" + prompt() + std::string(s) + "\n");
  run_pipeline(s, io);
}

void Interpreter::run_pipeline(std::string_view line, const Io& io) {
  std::optional<std::vector<SimpleCommand>> commands = parse_pipeline(line);
  if (!commands) {
    print(*io.host, io.error, "%s\n", message::syntax_error);
    return;
  }
  if (commands->size() == 1) {
    run_redirected(commands->front(), io);
    return;
  }
  // As DOS does it: each side runs to its end with its output in a
  // temporary file, which the next side then reads.
  std::string temp_dir = "/tmp";
  for (const char* name : {"TEMP", "TMP"}) {
    std::optional<std::string> value = variable(name);
    if (!value) continue;
    Result<HostPath> host = machine_.drives().resolve(trim(*value));
    if (host.ok() && host->exists) {
      temp_dir = host->path;
      break;
    }
  }
  std::unique_ptr<PipeFile> previous;
  for (size_t k = 0; k < commands->size() && !exit_requested_; ++k) {
    Io step = io;
    Descriptor input;
    if (previous) {
      input = previous->reopen();
      step.input = input.get();
    }
    std::unique_ptr<PipeFile> next;
    if (k + 1 < commands->size()) {
      next = std::make_unique<PipeFile>(machine_.host(), temp_dir);
      if (!next->ok()) {
        print(*io.host, io.error, "%s\n", message::access_denied);
        return;
      }
      step.output = next->fd();
      step.output_to_file = true;
    }
    run_redirected((*commands)[k], step);
    if (next) {
      if (const Error failed = output_.take_failure(next->fd()); failed != Error::none) {
        // The next side would read a cut input.
        print_error(*io.host, io.error, failed, temp_dir, machine_.drives().current_drive());
        if (write_failure_ == Error::none) write_failure_ = failed;
        return;
      }
    }
    previous = std::move(next);
  }
}

void Interpreter::run_redirected(const SimpleCommand& command, const Io& io) {
  // The redirections of a FOR belong to its command, made afresh for each
  // item; a FOR that does not parse takes them for its message.
  if (const CommandWords words = split_command(command.text); dos_iequal(words.word, "FOR") && for_parses(words.rest)) {
    execute(command.whole, io);
    return;
  }
  // Files and devices alike come from the machine: NUL and CON, and the
  // printer and serial lines that nothing is attached to, in any directory.
  Io step = io;
  const char drive = machine_.drives().current_drive();
  File file_in;
  const std::string& in_name = command.redirection.input;
  if (!in_name.empty()) {
    Result<File> f = machine_.files().open(in_name, OpenMode{});
    if (!f.ok()) {
      print_error(*io.host, io.error, f.error(), in_name, drive);
      return;
    }
    file_in = std::move(*f);
    step.input = file_in.fd();
  }
  File file_out;
  const std::string& out_name = command.redirection.output;
  if (!out_name.empty()) {
    const bool append = command.redirection.append;
    // Never through a symbolic link: an answer in a directory others can
    // write must not land in a file someone linked there.
    Result<File> f = machine_.files().open(out_name, OpenMode{.access = Access::read_write,
                                                              .share = Share::deny_none,
                                                              .create = true,
                                                              .truncate = !append,
                                                              .append = append,
                                                              .no_follow = true});
    if (!f.ok()) {
      // DOS's words for a redirection it cannot make; a drive that is not
      // ready is the critical error it would have met.
      if (f.error() == Error::not_ready) {
        print_error(*io.host, io.error, f.error(), out_name, drive);
      } else {
        print(*io.host, io.error, "%s\n", message::file_creation_error);
      }
      return;
    }
    file_out = std::move(*f);
    const Device device = file_out.device();
    if (device == Device::printer || device == Device::serial) {
      // Every write would fail, and no one is there to answer the critical
      // error: the command is not run.
      print_error(*io.host, io.error, Error::write_fault, out_name, drive);
      return;
    }
    if (append && device == Device::none) drop_trailing_ctrl_z(machine_.host(), file_out.fd());
    (void)output_.take_failure(file_out.fd());  // a note of an earlier file of that number
    step.output = file_out.fd();
    step.output_to_file = device == Device::none;
  }
  int64_t kept = 0;  // what a >> file held before the command
  if (file_out.is_open() && command.redirection.append) {
    if (host::Outcome<host::FileInfo> info = machine_.host().info(file_out.fd()); info.ok()) kept = info->size;
  }
  execute(command.text, step);
  if (file_out.is_open()) {
    if (const Error failed = output_.take_failure(file_out.fd()); failed != Error::none)
      drop_cut_output(file_out, out_name, kept, failed, io);
  }
}

void Interpreter::drop_cut_output(File& file, const std::string& name, int64_t kept, Error failed, const Io& io) {
  // A cut file is never left to be taken for a whole one: a > file goes,
  // a >> file is cut back to what it held before.
  host::Host& host = machine_.host();
  host::Outcome<host::FileInfo> mine = host.info(file.fd());
  if (mine.ok() && mine->is_regular()) {
    (void)host.truncate(file.fd(), kept);
    if (kept == 0) {
      Result<HostPath> named = machine_.drives().resolve(name);
      host::Outcome<host::FileInfo> there =
          named.ok() ? host.link_info(named->path) : host::Outcome<host::FileInfo>::failure(ENOENT);
      if (there.ok() && there->same_file(*mine)) (void)host.unlink(named->path);
    }
  }
  print_error(*io.host, io.error, failed, name, machine_.drives().current_drive());
  if (write_failure_ == Error::none) write_failure_ = failed;
}

void Interpreter::execute(std::string_view text, const Io& io, bool call) {
  if (exit_requested_) return;
  CommandWords words = split_command(text);
  if (words.word.empty()) return;
  if (words.word.size() == 2 && words.word[1] == ':' && trim(words.rest).empty()) {
    change_drive(words.word[0], io);
    return;
  }
  if (std::optional<InternalMatch> internal = find_internal(words.word)) {
    internal->command->run(*this, text.substr(words.start + internal->length), io);
    return;
  }
  run_external(words.word, words.rest, io, call);
}

void Interpreter::change_drive(char letter, const Io& io) {
  Drives& drives = machine_.drives();
  if (!drives.is_mapped(letter)) {
    print(*io.host, io.output, "%s\n", message::invalid_drive);
    return;
  }
  Result<std::string> cwd = drives.current_directory(letter);
  if (!cwd.ok()) {
    print_error(*io.host, io.output, cwd.error(), std::string{letter, ':'}, drives.current_drive());
    return;
  }
  drives.set_current_drive(letter);
}

void Interpreter::run_external(std::string_view word, std::string_view tail, const Io& io, bool call) {
  Result<FoundProgram> found = find_external(machine_, variable("PATH").value_or(""), word);
  if (!found.ok()) {
    // No program ran, so the errorlevel stays as it was.
    print(*io.host, io.error, "%s\n", message::bad_command);
    return;
  }
  if (found->batch) {
    run_batch_file(found->host_path, word, tail, io, call);
  } else {
    run_program(found->host_path, tail, io);
  }
}

void Interpreter::run_program(const std::string& host_path, std::string_view tail, const Io& io) {
  ChildHandles handles{io.input, io.output, -1};
  const bool convert = io.output_to_file && !is_builtin_program(machine_, host_path);
  Descriptor read_end;
  Descriptor write_end;
  std::vector<PathArgument> paths;
  if (convert) {
    paths = path_arguments(machine_.drives(), tail);
    // A host program's errors join its output in the file, as a DOS
    // program wrote them to its standard output: an answer says why.
    handles.error = io.output;
    if (host::Outcome<host::Pipe> pipe = machine_.host().make_pipe(false); pipe.ok()) {
      read_end = Descriptor(machine_.host(), pipe->read_end);
      write_end = Descriptor(machine_.host(), pipe->write_end);
      handles.output = pipe->write_end;
      handles.error = pipe->write_end;
    }
  }
  Result<Child> child = spawn(machine_, host_path, tail, handles, env_);
  write_end.reset();  // the child holds the only writer now
  if (!child.ok()) {
    print(*io.host, io.error, "%s\n", child.error() == Error::access_denied ? message::access_denied
                                                                   : message::bad_command);
    return;
  }
  if (read_end.is_open()) pump_as_dos_text(*io.host, read_end.get(), io.output, PathRewriter(std::move(paths)));
  Result<ReturnCode> rc = child->wait();
  if (!rc.ok()) return;
  if (rc->termination == ReturnCode::Termination::normal) {
    errorlevel_ = rc->exit_code;
    return;
  }
  errorlevel_ = 255;
  if (rc->termination == ReturnCode::Termination::ctrl_c && batch()) {
    write_text(*io.host, io.error, "^C\n");
    end_batches();
  }
}

void Interpreter::run_batch_file(const std::string& host_path, std::string_view word,
                                 std::string_view tail, const Io& io, bool call) {
  const bool replaces = !call && !batches_.empty();
  if (!replaces && batches_.size() >= static_cast<size_t>(kMaxBatchDepth)) {
    print(*io.host, io.error, "%s\n", message::batch_too_deep);
    end_batches();
    return;
  }
  BatchFrame frame;
  frame.parameters.emplace_back(word);
  for (std::string& p : split_batch_parameters(tail)) frame.parameters.push_back(std::move(p));
  frame.lines = read_batch_lines(machine_.host(), host_path);
  if (replaces) {
    // Without CALL the new batch file takes the place of the running one,
    // however often that happens: nothing is left to come back to.
    batches_.back() = std::move(frame);
    return;
  }
  // The echo state a batch file sets ends with it, as in DOS: the caller's
  // (or the prompt's) comes back.
  const bool echo_before = echo_;
  batches_.push_back(std::move(frame));
  run_batch(io);
  batches_.pop_back();
  echo_ = echo_before;
  if (batches_.empty()) {
    stop_batches_ = false;
    if (interrupted_) *interrupted_ = 0;
  }
}

void Interpreter::run_batch(const Io& io) {
  const size_t level = batches_.size() - 1;
  while (!stop_batches_ && !exit_requested_) {
    if (batches_[level].next >= batches_[level].lines.size()) break;
    if (interrupted_ && *interrupted_) {
      write_text(*io.host, io.error, "^C\n");
      end_batches();
      break;
    }
    std::string line = batches_[level].lines[batches_[level].next++];
    execute_line(line, io, true);
  }
}

void Interpreter::go_to(std::string_view label, const Io& io) {
  BatchFrame* frame = batch();
  if (!frame) return;
  std::string_view want = trim(label);
  if (!want.empty() && want.front() == ':') want.remove_prefix(1);
  want = want.substr(0, want.find_first_of(" \t"));
  if (!want.empty()) {
    for (size_t i = 0; i < frame->lines.size(); ++i) {
      std::string_view line = skip_blanks(frame->lines[i]);
      if (line.empty() || line.front() != ':') continue;
      std::string_view name = line.substr(1);
      name = name.substr(0, name.find_first_of(" \t"));
      // Only the first eight characters of a label count.
      if (dos_iequal(name.substr(0, 8), want.substr(0, 8))) {
        frame->next = i + 1;
        return;
      }
    }
  }
  print(*io.host, io.error, "%s\n", message::label_not_found);
  end_batches();
}

std::string expand_batch_line(std::string_view line, const BatchFrame& frame,
                              const Interpreter& interpreter) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      out += line[i];
      continue;
    }
    if (i + 1 == line.size()) break;  // a lone % at the end is dropped
    const char c = line[i + 1];
    if (c == '%') {
      out += '%';
      ++i;
    } else if (c >= '0' && c <= '9') {
      size_t n = frame.shift + static_cast<size_t>(c - '0');
      if (n < frame.parameters.size()) out += frame.parameters[n];
      ++i;
    } else {
      size_t close = line.find('%', i + 1);
      if (close == std::string_view::npos) continue;  // a lone % is dropped
      std::string_view name = line.substr(i + 1, close - i - 1);
      if (std::optional<std::string> value = interpreter.variable(dos_upper(name))) out += *value;
      i = close;
    }
  }
  return out;
}

std::vector<std::string> split_batch_parameters(std::string_view tail) {
  auto separates = [](char c) { return is_blank(c) || c == ',' || c == ';' || c == '='; };
  std::vector<std::string> out;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && separates(tail[i])) ++i;
    if (i == tail.size()) break;
    std::string p;
    bool quoted = false;
    for (; i < tail.size() && (quoted || !separates(tail[i])); ++i) {
      if (tail[i] == '"') quoted = !quoted;
      p += tail[i];
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace dos::shell
