/*
 * Lowers the letters of a path in place, sparing the first character and those that follow a dot
 * or backslash.
 */
#include "service/display_case.h"

namespace zymlan {
namespace {
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace

std::string& display_case(std::string& path) {
  if (path.empty()) return path;
  path[0] = upper(path[0]);
  for (size_t i = 1; i < path.size(); ++i) {
    const bool separator = path[i] == '.' || path[i] == '\\';
    if (separator && i + 1 < path.size()) {
      path[i + 1] = upper(path[i + 1]);
      // A separator in that place is skipped as well, so A..BC becomes A..bc.
      ++i;  // the upper-cased character is skipped
    } else {
      path[i] = lower(path[i]);
    }
  }
  return path;
}

}  // namespace zymlan
