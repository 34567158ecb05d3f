// Formatted text to one output stream. The format attribute lets the
// compiler check every call's arguments against its format.
#pragma once

#include <cstdio>

namespace zymdir {

class Printer {
 public:
  explicit Printer(std::FILE* out) : out_(out) {}

  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::FILE* out_;
};

}  // namespace zymdir
