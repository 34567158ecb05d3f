// The terminal library's own reading of the terminfo database, as the
// reference the project's reader is checked against.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace test {

struct ReferenceTerminfo {
  // Only the capabilities named, each by its short name; absent ones are
  // left out.
  std::vector<std::pair<std::string, std::string>> strings;
  std::vector<std::pair<std::string, int>> numbers;
  std::vector<std::pair<std::string, bool>> flags;
};

// Nothing when the library has no description of `term`.
std::optional<ReferenceTerminfo> reference_terminfo(const std::string& term, const std::vector<std::string>& strings,
                                                    const std::vector<std::string>& numbers,
                                                    const std::vector<std::string>& flags);
// The library's filling of a parameterised string.
std::string reference_fill(const std::string& format, int first, int second);
// Every terminal type of the system's database.
std::vector<std::string> database_terminal_types();

}  // namespace test
