// The DOS date and time of day, from the host's local time. Tests give the
// machine a clock of their own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace dos {

struct DateTime {
  int year = 1980;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() = 0;
  // Whole seconds of the clock, for measuring intervals.
  virtual int64_t seconds() = 0;
  // Milliseconds from now until seconds() shows `second`, rounded up; 0
  // when it does already. A clock that cannot tell counts whole seconds.
  virtual int64_t ms_until(int64_t second) { return std::max<int64_t>(second - seconds(), 0) * 1000; }
  // A monotonic count of milliseconds, for pacing output.
  virtual int64_t milliseconds() = 0;
};

namespace host {
class Host;
}

class HostClock : public Clock {
 public:
  explicit HostClock(host::Host& host) : host_(host) {}
  DateTime now() override;
  int64_t seconds() override;
  int64_t ms_until(int64_t second) override;
  int64_t milliseconds() override;

 private:
  host::Host& host_;
};

// A clock that stands still until the test moves it.
class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime at, int64_t seconds = 0) : at_(at), seconds_(seconds) {}
  DateTime now() override { return at_; }
  int64_t seconds() override { return seconds_; }
  int64_t milliseconds() override { return seconds_ * 1000; }
  void set(DateTime at) { at_ = at; }
  void advance(int64_t seconds) { seconds_ += seconds; }

 private:
  DateTime at_;
  int64_t seconds_;
};

}  // namespace dos
