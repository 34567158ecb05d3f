// DATE and TIME. They show the machine's date and time, which is the
// host's; a new value that is valid is taken without changing the host's
// clock, which a DOS program has no business setting.
#include <functional>

#include "dos/shell/clock_text.h"
#include "dos/shell/command_line.h"
#include "dos/shell/input_line.h"
#include "dos/shell/internal_commands.h"
#include "dos/shell/interpreter.h"
#include "dos/shell/output.h"

namespace dos::shell {
namespace {

// Shows the current value unless one was typed, then asks until the answer
// is empty, valid or the input ends.
void ask(std::string_view typed, const Io& io, const std::string& current, const char* question,
         const char* invalid, const std::function<bool(std::string_view)>& valid) {
  if (typed.empty()) {
    write_text(*io.host, io.output, current + "\n");
  } else if (valid(typed)) {
    return;
  } else {
    print(*io.host, io.output, "%s\n", invalid);
  }
  for (;;) {
    write_text(*io.host, io.output, question);
    std::optional<std::string> answer = read_answer(io);
    if (!answer || trim(*answer).empty() || valid(*answer)) return;
    print(*io.host, io.output, "%s\n", invalid);
  }
}

}  // namespace

void date_command(Interpreter& shell, std::string_view rest, const Io& io) {
  ask(trim(rest), io, "Current date is " + date_shown(shell.machine().clock().now()),
      "Enter new date (mm-dd-yy): ", "Invalid date",
      [](std::string_view text) { return parse_date(text).has_value(); });
}

void time_command(Interpreter& shell, std::string_view rest, const Io& io) {
  ask(trim(rest), io, "Current time is " + time_shown(shell.machine().clock().now()), "Enter new time: ",
      "Invalid time", [](std::string_view text) { return parse_time(text).has_value(); });
}

}  // namespace dos::shell
