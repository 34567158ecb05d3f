// printf-style formatting into a std::string; the compiler checks formats.
#pragma once

#include <cstdarg>
#include <string>

namespace zym {

std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* format, va_list args);

}  // namespace zym
