#include "dos/shell/input_line.h"

#include <unistd.h>

#include <cerrno>

#include "dos/shell/interpreter.h"
#include "dos/shell/output.h"

namespace dos::shell {

std::optional<std::string> read_answer(const Io& io) {
  if (io.input < 0) {
    write_text(io.output, "\n");
    return std::nullopt;
  }
  std::string line;
  bool any = false;
  char c = 0;
  for (;;) {
    ssize_t n = ::read(io.input, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
    if (c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  write_text(io.output, line + "\n");
  if (!any) return std::nullopt;
  return line;
}

}  // namespace dos::shell
