// printf-style formatting into a std::string, for every program and the
// machine; the format attribute lets the compiler check each call.
#pragma once

#include <cstdarg>
#include <string>

namespace dos {

std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace dos
