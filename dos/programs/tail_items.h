// The parts of a filter's command tail as DOS's utilities take it apart:
// switches ("/V", "/+10"), double-quoted strings and plain words, between
// blanks, tabs, commas and semicolons.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos::programs {

struct TailItem {
  enum class Kind { switch_, quoted, word };
  Kind kind = Kind::word;
  // A switch with its slash; a quoted string's text without its quotes
  // (a doubled quote inside stands for one); a word as typed.
  std::string text;
  bool closed = true;  // a quoted string's closing quote was there
};

// A switch or a word ends at a separator, a slash or a double quote.
std::vector<TailItem> split_tail(std::string_view tail);

// True when one of the items is the switch /?, which asks for the help.
bool asks_for_help(const std::vector<TailItem>& items);

}  // namespace dos::programs
