// A child program's console output in console mode, made into the text the
// console shows for it, as window 0 shows it on the full screen: a line feed
// ends the line, a carriage return goes, a tab advances to the next multiple
// of 8 columns. Every other byte stays for the console to show as its glyph.
#pragma once

#include <string>
#include <string_view>

namespace zymlan::screen {

class ChildText {
 public:
  // The console text (CR LF line ends) of the next piece of output, code
  // page 437.
  std::string convert(std::string_view output);
  // A new child: its first line starts at the left.
  void reset() { column_ = 0; }

 private:
  int column_ = 0;
};

}  // namespace zymlan::screen
