#include "zymdir/printer.h"

#include <cstdarg>
#include <string>

namespace zymdir {

void Printer::print(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    std::fwrite(text.data(), 1, static_cast<size_t>(length), out_);
  }
  va_end(again);
}

}  // namespace zymdir
