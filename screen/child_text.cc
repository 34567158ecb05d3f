/*
 * Rewrites a child's output for the console, keeping the column between calls so that tabs stay
 * aligned across pieces.
 */
#include "screen/child_text.h"

namespace zymlan::screen {
namespace {

constexpr int kTabStop = 8;

}  // namespace

std::string ChildText::convert(std::string_view output) {
  std::string out;
  out.reserve(output.size() + 16);
  for (char c : output) {
    switch (c) {
      case '\r': break;
      case '\n':
        out += "\r\n";
        column_ = 0;
        break;
      case '\t':
        // At least one blank: column 5 gets three, column 8 eight.
        do {
          out += ' ';
        } while (++column_ % kTabStop != 0);
        break;
      default:
        out += c;
        ++column_;
        break;
    }
  }
  return out;
}

}  // namespace zymlan::screen
