// The service's command line: request directory, log file and options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zymlan {

struct CommandLine {
  int16_t poll_interval = 1;  // seconds, 0..60
  bool full_screen = true;
  bool has_request_directory = false;
  std::string request_directory;  // upper case
  std::string log_path;           // upper case; empty: no activity log
};

// Reads a signed 16-bit decimal number as the DOS run-time does: leading
// blanks and a sign allowed, reading stops at the first non-digit, no digits
// give 0, and the value wraps to 16 bits.
int16_t read_int16(const std::string& text);

// `args` excludes the program's own path.
CommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace zymlan
