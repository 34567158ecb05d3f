#include "zymdir/printer.h"

#include <cstdarg>
#include <string>

#include "dos/format.h"

namespace zymdir {

void Printer::print(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = dos::vformat(format, args);
  va_end(args);
  std::fwrite(text.data(), 1, text.size(), out_);
}

}  // namespace zymdir
