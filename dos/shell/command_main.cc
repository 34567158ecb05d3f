// Z:\COMMAND.COM, the built-in command interpreter:
//   COMMAND [/E:n] [/P] [/C line | /K line]
// /C runs the line and exits with its errorlevel; without it, command
// lines are read from standard input until its end or EXIT.
#include <string>
#include <string_view>

#include "dos/host/name_store.h"
#include "dos/host/signals.h"
#include "dos/interpreter_exit.h"
#include "dos/machine.h"
#include "dos/shell/command_line.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/nesting.h"
#include "dos/shell/output.h"

namespace {

dos::host::InterruptFlag g_interrupted = 0;

struct Invocation {
  bool has_line = false;
  bool stay = false;  // /K: read more commands after the line
  std::string line;
};

// The command tail: switches up to /C or /K, which take the rest of it.
Invocation parse_tail(std::string_view tail) {
  Invocation out;
  while (!tail.empty()) {
    tail = dos::shell::skip_blanks(tail);
    if (tail.size() >= 2 && tail[0] == '/' && (tail[1] == 'c' || tail[1] == 'C' || tail[1] == 'k' || tail[1] == 'K')) {
      out.has_line = true;
      out.stay = tail[1] == 'k' || tail[1] == 'K';
      out.line = std::string(tail.substr(2));
      return out;
    }
    size_t end = tail.find_first_of(" \t");
    tail = end == std::string_view::npos ? std::string_view() : tail.substr(end);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }

  // The interpreter's output is text, never the display: no terminal
  // description is looked up for it.
  dos::MachineOptions options = dos::Machine::text_host_options();
  // This program lives on the built-in drive itself.
  if (!options.program_host_path.empty())
    options.builtin_dir = options.program_host_path.substr(0, options.program_host_path.rfind('/'));
  // The interpreter reads no keys: it leaves the terminal's modes and the
  // signals to its own handler below.
  options.keyboard = dos::bios::KeyboardOptions{dos::bios::KeyboardOptions::Source::none, -1, false, 0};
  options.raw_terminal = false;
  // Each interpreter searches PATH anew: the names the ones before it read
  // in its directories spare it reading them.
  options.name_store_dir = dos::host::name_store_directory(options.host_env);

  dos::host::Host& host = *dos::host::posix_host();
  if (dos::shell::nested_interpreters(host, options.program_host_path) >= dos::shell::kMaxNestedInterpreters) {
    dos::shell::write_text(host, dos::host::kStandardError, "Command interpreters nested too deep\n");
    return 1;
  }
  dos::host::set_on_interrupt(&g_interrupted);
  // A redirection's file that reaches the size limit is a full disk.
  dos::host::ignore_file_size_limit();

  dos::Machine machine(std::move(options));
  dos::shell::Interpreter shell(machine, &g_interrupted);
  Invocation invocation = parse_tail(tail);
  int result = 0;
  if (invocation.has_line) result = shell.run_line(invocation.line);
  if (!invocation.has_line || invocation.stay) result = shell.run_input(dos::host::kStandardInput, host.is_terminal(dos::host::kStandardInput));
  // A cut redirection file is told in the exit code, whatever ran.
  if (const dos::Error failed = shell.redirected_write_failure(); failed != dos::Error::none)
    return dos::write_failure_exit_code(failed);
  return result & 0xFF;
}
