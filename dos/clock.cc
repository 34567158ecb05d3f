#include "dos/clock.h"

#include <ctime>

namespace dos {

DateTime HostClock::now() {
  timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm {};
  localtime_r(&ts.tv_sec, &tm);
  DateTime out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.hundredths = static_cast<int>(ts.tv_nsec / 10'000'000);
  return out;
}

int64_t HostClock::seconds() {
  timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec);
}

int64_t HostClock::milliseconds() {
  timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void delay(std::chrono::milliseconds time) {
  timespec ts{static_cast<time_t>(time.count() / 1000), static_cast<long>(time.count() % 1000) * 1'000'000};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace dos
