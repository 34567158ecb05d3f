// Answers that commands read from their standard input.
#pragma once

#include <optional>
#include <string>

namespace dos::shell {

struct Io;

// One line of the command's input, without its line end; nothing at the end
// of the input, or when the input is not redirected (there is no keyboard).
// The line is echoed to the output, as DOS's buffered input shows it.
std::optional<std::string> read_answer(const Io& io);

}  // namespace dos::shell
