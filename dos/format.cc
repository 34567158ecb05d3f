/*
 * Formats in two vsnprintf passes, one to measure and one to write.
 */
#include "dos/format.h"

#include <cstdio>

namespace dos {

std::string vformat(const char* fmt, va_list args) {
  va_list copy;
  // Measuring uses up a va_list, so it gets the copy.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return {};
  // One extra byte for the NUL: "abc" takes 4, cut back to 3 below.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), fmt, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = vformat(fmt, args);
  va_end(args);
  return out;
}

}  // namespace dos
