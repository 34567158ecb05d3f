// The command line: base directory and highest line number.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zymdir {

// Longest DOS path, in characters, that a created directory may have.
constexpr size_t kDosPathLimit = 80;

enum class ArgumentCheck {
  ok,
  usage,     // missing, empty or unusable arguments
  too_long,  // a directory name would not fit in kDosPathLimit
};

struct Arguments {
  ArgumentCheck check = ArgumentCheck::usage;
  std::string base;  // upper case, one trailing backslash removed
  int highest_line = 0;
};

// The decimal integer at the start of `text`, as the C library reads one:
// leading blanks, an optional sign, digits; what follows is ignored.
// Empty when there are no digits or the number does not fit an int.
std::optional<int> parse_line_number(std::string_view text);

// Length of the longest directory name the run creates: the base, or the
// base with a backslash and the highest line number.
size_t longest_name_length(std::string_view base, int highest_line);

// GNU's long options, looked for before anything else: an argument that
// begins with "--" is one, up to a lone "--" that ends them.
struct LongOption {
  enum class Kind { none, help, version, unknown };
  Kind kind = Kind::none;
  std::string text;  // unknown: the option as given
};
LongOption find_long_option(std::span<const std::string> args);
// The arguments without the lone "--" that ends the options.
std::vector<std::string> without_option_end(std::span<const std::string> args);

// `args` excludes the program name; arguments after the second are ignored.
Arguments parse_arguments(std::span<const std::string> args);

}  // namespace zymdir
