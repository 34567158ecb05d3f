#include "zymdir/arguments.h"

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

}  // namespace zymdir
