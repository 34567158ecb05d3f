/*
 * Reads the command line at two levels. parse_program_action picks out the double-dash options and
 * leaves the other arguments, in order, in the form parse_command_line takes. That one reads the
 * service's own switches and assigns what remains by position: first the request directory, then
 * the log path.
 */
#include "service/command_line.h"

#include "dos/cp437.h"
#include "dos/drives.h"

namespace zymlan {

// Reads leading blanks, one sign and digits, and stops at the first other character; no digits
// give 0. The value wraps at 16 bits, so "40000" gives -25536.
int16_t read_int16(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint16_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine out;
  int positional = 0;
  for (const std::string& raw : args) {
    // The host's command line is UTF-8; the paths are DOS paths, in code
    // page 437.
    std::string text;
    dos::Utf8Decoder decoder;
    decoder.feed(raw, text);
    decoder.finish(text);
    // Makes /v and /V the same, and puts the paths in upper case too.
    std::string arg = dos::dos_upper(text);
    // Host paths such as /tmp/req or /var/bbs begin like options; an option
    // never holds a path separator after its first character.
    const bool option = arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') &&
                        arg.find_first_of("/\\", 1) == std::string::npos;
    // Only the first letter counts, so /VX acts as /V. An argument with another letter, such as
    // /X, falls through and is taken by position.
    if (option && arg[1] == 'V') {
      out.full_screen = false;
    } else if (option && arg[1] == 'T') {
      int16_t seconds = read_int16(arg.substr(2));
      // Brings the interval into 0 to 60: /T-5 gives 1, /T90 gives 60, and a bare /T gives 0.
      if (seconds < 0) seconds = 1;
      if (seconds > 60) seconds = 60;
      out.poll_interval = seconds;
    } else if (positional == 0) {
      out.request_directory = arg;
      out.has_request_directory = true;
      ++positional;
    } else if (positional == 1) {
      // Arguments after the second positional one are ignored.
      out.log_path = arg;
      ++positional;
    }
  }
  return out;
}

ProgramAction parse_program_action(const std::vector<std::string>& args) {
  ProgramAction out;
  bool options_ended = false;
  bool stats = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      out.args.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help") {
      // Returns at once, so later arguments are not examined, but an option refused earlier has
      // already won.
      return {ProgramAction::Kind::help, {}, {}};
    } else if (arg == "--version") {
      return {ProgramAction::Kind::version, {}, {}};
    } else if (arg == "--check") {
      out.kind = ProgramAction::Kind::check;
    } else if (arg == "--stats" || arg.compare(0, 8, "--stats=") == 0) {
      stats = true;
      // "--stats" has 7 characters and "--stats=" 8, so a longer argument carries its directory
      // from position 8, possibly empty.
      if (arg.size() > 7) {
        out.args.push_back(arg.substr(8));
      } else if (i + 1 < args.size()) {
        // Takes the next argument as it stands, even one that begins with "--", and steps the loop
        // past it.
        out.args.push_back(args[++i]);
      } else {
        return {ProgramAction::Kind::refused, {}, "option '--stats' requires an argument"};
      }
    } else {
      return {ProgramAction::Kind::refused, {}, "unrecognized option '" + arg + "'"};
    }
  }
  // Decided after the loop, so the order of --stats and --check does not matter. The directory
  // sits among the plain arguments, so any extra one makes the count wrong and is refused.
  if (stats) {
    if (out.kind == ProgramAction::Kind::check) return {ProgramAction::Kind::refused, {}, "--stats and --check go alone"};
    if (out.args.size() != 1) return {ProgramAction::Kind::refused, {}, "--stats takes one directory"};
    out.kind = ProgramAction::Kind::stats;
  }
  return out;
}

}  // namespace zymlan
