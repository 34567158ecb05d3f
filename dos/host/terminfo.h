// Terminal descriptions from the terminfo database, read from its files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dos::host {

struct Terminfo {
  std::unordered_map<std::string, std::string> strings;
  std::unordered_map<std::string, int> numbers;
  std::unordered_map<std::string, bool> flags;

  // The capability's value as the database holds it (padding included);
  // empty, -1 or false when the terminal has none.
  std::string string_of(std::string_view name) const;
  int number_of(std::string_view name) const;
  bool flag_of(std::string_view name) const;
};

// The description of `term` (empty: the one TERM names) as the terminfo
// database holds it, with the capabilities this system uses; nothing when
// the database has none.
std::optional<Terminfo> load_terminfo(const std::string& term);

// A parameterised capability with its parameters filled in.
std::string fill_parameters(const std::string& format, int first, int second = 0);

}  // namespace dos::host
