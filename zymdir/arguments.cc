#include "zymdir/arguments.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "dos/drives.h"

namespace zymdir {

std::optional<int> parse_line_number(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  // from_chars takes a minus sign but not a plus sign.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

size_t longest_name_length(std::string_view base, int highest_line) {
  if (highest_line < 0) return base.size();
  return base.size() + 1 + std::to_string(highest_line).size();
}

Arguments parse_arguments(std::span<const std::string> args) {
  Arguments out;
  if (args.size() < 2 || args[0].empty() || args[1].empty()) return out;
  std::optional<int> highest = parse_line_number(args[1]);
  if (!highest || *highest == 0) return out;

  out.base = dos::dos_upper(args[0]);
  if (out.base.ends_with('\\')) out.base.pop_back();
  out.highest_line = *highest;
  out.check = longest_name_length(out.base, out.highest_line) > kDosPathLimit ? ArgumentCheck::too_long
                                                                              : ArgumentCheck::ok;
  return out;
}

LongOption find_long_option(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg.compare(0, 2, "--") != 0) continue;
    if (arg == "--help") return {LongOption::Kind::help, arg};
    if (arg == "--version") return {LongOption::Kind::version, arg};
    return {LongOption::Kind::unknown, arg};
  }
  return {};
}

std::vector<std::string> without_option_end(std::span<const std::string> args) {
  std::vector<std::string> out(args.begin(), args.end());
  if (auto end = std::find(out.begin(), out.end(), "--"); end != out.end()) out.erase(end);
  return out;
}

}  // namespace zymdir
