#include "dos/shell/input_line.h"


#include "dos/shell/interpreter.h"
#include "dos/shell/output.h"

namespace dos::shell {

std::optional<std::string> read_answer(const Io& io) {
  if (io.input < 0) {
    write_text(*io.host, io.output, "\n");
    return std::nullopt;
  }
  std::string line;
  bool any = false;
  for (;;) {
    std::optional<char> c = read_one_byte(*io.host, io.input);
    if (!c) break;
    any = true;
    if (*c == '\n') break;
    line += *c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  write_text(*io.host, io.output, line + "\n");
  if (!any) return std::nullopt;
  return line;
}

}  // namespace dos::shell
