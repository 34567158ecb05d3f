#include "screen/console.h"

#include <unistd.h>

#include <cerrno>

namespace zym {

StdoutConsole::StdoutConsole() : terminal_(::isatty(STDOUT_FILENO) == 1) {}

void StdoutConsole::write(std::string_view text) {
  // A failed write to standard output is ignored: the service goes on.
  while (!text.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace zym
