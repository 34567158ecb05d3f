// The built-in command interpreter: runs DOS command lines and batch files
// on a DOS machine. Host programs get an argument vector; no line is ever
// handed to a host shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/host/signals.h"
#include "dos/machine.h"
#include "dos/shell/output.h"

namespace dos::shell {

// Where one command's standard handles go.
struct Io {
  int input = -1;  // -1: not redirected (a host program gets end-of-file)
  int output = host::kStandardOutput;
  int error = host::kStandardError;
  // Output redirected by this interpreter into a file: a host program's
  // output on its way there is made DOS text.
  bool output_to_file = false;
  // The host the descriptors belong to, noting failed writes; set by the
  // interpreter.
  const Output* host = nullptr;
};

// One running batch file.
struct BatchFrame {
  std::vector<std::string> parameters;  // %0 (the name as typed) and the rest
  size_t shift = 0;
  std::vector<std::string> lines;
  size_t next = 0;
};

// BREAK and VERIFY, kept for the batch files that set and show them.
struct Settings {
  bool break_checking = false;
  bool verify = false;
};

class Interpreter {
 public:
  // CALL levels allowed at once.
  static constexpr int kMaxBatchDepth = 16;

  // `interrupted`, when given, is set by the host's SIGINT: the running
  // batch file stops at its next line.
  explicit Interpreter(Machine& machine, host::InterruptFlag* interrupted = nullptr);

  // Runs one command line, as for /C. The result is the errorlevel.
  int run_line(std::string_view line);
  // Reads command lines from `fd` until its end or EXIT, with a prompt
  // before each when `prompt` is set. The result is the errorlevel.
  int run_input(int fd, bool prompt);

  // For the internal commands.
  Machine& machine() { return machine_; }
  std::vector<std::string>& environment() { return env_; }
  std::optional<std::string> variable(std::string_view name) const;
  // An empty value removes the variable.
  void set_variable(std::string_view name, std::string_view value);
  bool echo() const { return echo_; }
  void set_echo(bool on) { echo_ = on; }
  int errorlevel() const { return errorlevel_; }
  void request_exit();
  // EXIT, or the end of every batch file (GOTO to no label, Ctrl-C).
  bool stopped() const { return exit_requested_ || stop_batches_; }
  // The PROMPT variable's text, or $P$G when it is not set.
  std::string prompt() const;
  // The first write into a file of a redirection (or between the sides of
  // a '|') that failed during the run; Error::none when all went in.
  Error redirected_write_failure() const { return write_failure_; }
  Settings& settings() { return settings_; }

  // Runs one command without redirections of its own (IF, CALL).
  void execute(std::string_view text, const Io& io, bool call = false);
  // Runs one command with its redirections (FOR's, for each item).
  void execute_redirected(std::string_view text, const Io& io) { run_pipeline(text, io); }

  BatchFrame* batch() { return batches_.empty() ? nullptr : &batches_.back(); }
  // GOTO: continues the batch after the label, or ends all batch files
  // with "Label not found".
  void go_to(std::string_view label, const Io& io);

 private:
  void execute_line(std::string_view line, const Io& io, bool from_batch);
  void run_pipeline(std::string_view line, const Io& io);
  void run_redirected(const struct SimpleCommand& command, const Io& io);
  void run_external(std::string_view word, std::string_view tail, const Io& io, bool call);
  void run_program(const std::string& host_path, std::string_view tail, const Io& io);
  void run_batch_file(const std::string& host_path, std::string_view word, std::string_view tail,
                      const Io& io, bool call);
  void run_batch(const Io& io);
  // A redirection's file whose writes failed: taken away or cut back to
  // `kept` bytes, the failure shown and kept for the exit code.
  void drop_cut_output(File& file, const std::string& name, int64_t kept, Error failed, const Io& io);
  void change_drive(char letter, const Io& io);
  void end_batches() { stop_batches_ = true; }

  Machine& machine_;
  Output output_;  // the host, with the failed writes noted
  Io console_;  // the interpreter's own standard handles
  std::vector<std::string> env_;
  host::InterruptFlag* interrupted_;
  bool echo_ = true;
  int errorlevel_ = 0;
  bool exit_requested_ = false;
  bool stop_batches_ = false;
  Settings settings_;
  std::vector<BatchFrame> batches_;
  Error write_failure_ = Error::none;
};

// Batch parameters and variables in one line: %0-%9, %NAME%, %% for %.
std::string expand_batch_line(std::string_view line, const BatchFrame& frame,
                              const Interpreter& interpreter);

// Splits batch parameters as DOS does: blanks, tabs, ',', ';' and '='
// separate; double-quoted text stays one parameter, quotes included.
std::vector<std::string> split_batch_parameters(std::string_view tail);

}  // namespace dos::shell
