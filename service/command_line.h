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

// What the program is asked to do. GNU's long options come first: an
// argument beginning with "--" is one (up to a lone "--", after which every
// argument is the service's), so that `--help` never starts a service on a
// directory of that name.
struct ProgramAction {
  enum class Kind {
    serve,    // `args` are the service's (none: the usage text)
    help,
    version,
    stats,    // `args` holds the directory of the ZYMLAN.DAT to report
    check,    // `args` are the service's, to be checked
    refused,  // `error` says what is wrong with the command line
  };
  Kind kind = Kind::serve;
  std::vector<std::string> args;
  std::string error;
};

ProgramAction parse_program_action(const std::vector<std::string>& args);

}  // namespace zymlan
