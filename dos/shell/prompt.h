// The prompt text of a PROMPT value: $P path, $G >, $L <, $B |, $Q =, $$ $,
// $T time, $D date, $V version, $N drive, $H backspace, $E escape, $_ line
// break; any other character after $ gives nothing.
#pragma once

#include <string>
#include <string_view>

#include "dos/clock.h"

namespace dos::shell {

struct PromptFacts {
  std::string path;  // "C:\WORK", or "C>" style text when unreadable
  char drive = 'C';
  DateTime now;
};

std::string expand_prompt(std::string_view spec, const PromptFacts& facts);

}  // namespace dos::shell
