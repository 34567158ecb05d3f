#include "dos/shell/clock_text.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "dos/shell/command_line.h"

namespace dos::shell {
namespace {

// The numbers of `text` between the separators; nothing when something
// else stands there.
std::optional<std::vector<int>> numbers(std::string_view text, std::string_view separators) {
  std::vector<int> out;
  bool in_number = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (!in_number) out.push_back(0);
      in_number = true;
      if (out.back() > 9999) return std::nullopt;
      out.back() = out.back() * 10 + (c - '0');
    } else if (separators.find(c) != std::string_view::npos && in_number) {
      in_number = false;
    } else {
      return std::nullopt;
    }
  }
  if (!in_number) return std::nullopt;  // empty, or ends in a separator
  return out;
}

}  // namespace

std::string date_shown(const DateTime& at) {
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const std::chrono::year_month_day ymd{std::chrono::year(at.year),
                                        std::chrono::month(static_cast<unsigned>(at.month)),
                                        std::chrono::day(static_cast<unsigned>(at.day))};
  const unsigned weekday = std::chrono::weekday(std::chrono::sys_days(ymd)).c_encoding();
  char out[32];
  std::snprintf(out, sizeof out, "%s %02d-%02d-%04d", kDays[weekday % 7], at.month, at.day, at.year);
  return out;
}

std::string time_shown(const DateTime& at, bool twelve_hour) {
  int hour = at.hour;
  const char* half = "";
  if (twelve_hour) {
    half = hour < 12 ? "a" : "p";
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  char out[32];
  std::snprintf(out, sizeof out, "%2d:%02d:%02d.%02d%s", hour, at.minute, at.second, at.hundredths, half);
  return out;
}

std::optional<DateTime> parse_date(std::string_view text) {
  std::optional<std::vector<int>> n = numbers(trim(text), "-/.");
  if (!n || n->size() != 3) return std::nullopt;
  DateTime at;
  at.month = (*n)[0];
  at.day = (*n)[1];
  at.year = (*n)[2] < 80 ? 2000 + (*n)[2] : (*n)[2] < 100 ? 1900 + (*n)[2] : (*n)[2];
  if (at.year < 1980 || at.year > 2099 || at.month < 1 || at.month > 12 || at.day < 1) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(at.year),
                                        std::chrono::month(static_cast<unsigned>(at.month)),
                                        std::chrono::day(static_cast<unsigned>(at.day))};
  if (!ymd.ok()) return std::nullopt;
  return at;
}

std::optional<DateTime> parse_time(std::string_view text) {
  std::string_view s = trim(text);
  char half = 0;
  if (!s.empty() && (s.back() == 'a' || s.back() == 'A' || s.back() == 'p' || s.back() == 'P')) {
    half = static_cast<char>(s.back() | 0x20);
    s = trim(s.substr(0, s.size() - 1));
  }
  std::optional<std::vector<int>> n = numbers(s, ":.");
  if (!n || n->size() > 4) return std::nullopt;
  n->resize(4, 0);
  DateTime at;
  at.hour = (*n)[0];
  at.minute = (*n)[1];
  at.second = (*n)[2];
  at.hundredths = (*n)[3];
  if (half) {
    if (at.hour < 1 || at.hour > 12) return std::nullopt;
    at.hour = at.hour % 12 + (half == 'p' ? 12 : 0);
  }
  if (at.hour > 23 || at.minute > 59 || at.second > 59 || at.hundredths > 99) return std::nullopt;
  return at;
}

}  // namespace dos::shell
