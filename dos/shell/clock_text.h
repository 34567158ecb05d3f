// The date and time as DATE, TIME and the prompt show them (the US forms
// of DOS 5): "Thu 12-24-2026" and " 1:05:09.37p".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/clock.h"

namespace dos::shell {

std::string date_shown(const DateTime& at);
// 12-hour clock with "a" or "p"; `twelve_hour` false gives "13:05:09.37".
std::string time_shown(const DateTime& at, bool twelve_hour = true);

// A date as typed to DATE: month, day and year separated by '-', '/' or
// '.'; a year below 100 is 19xx from 80 on, else 20xx. Years 1980 to 2099.
std::optional<DateTime> parse_date(std::string_view text);
// A time as typed to TIME: hours[:minutes[:seconds[.hundredths]]], then
// optionally "a" or "p" (12-hour clock).
std::optional<DateTime> parse_time(std::string_view text);

}  // namespace dos::shell
