#include "dos/clock.h"

#include "dos/host/host.h"

namespace dos {

DateTime HostClock::now() {
  const host::Time t = host_.real_time();
  const host::LocalTime local = host_.local_time(t.seconds);
  DateTime out;
  out.year = local.year;
  out.month = local.month;
  out.day = local.day;
  out.hour = local.hour;
  out.minute = local.minute;
  out.second = local.second;
  out.hundredths = static_cast<int>(t.nanoseconds / 10'000'000);
  return out;
}

int64_t HostClock::seconds() { return host_.real_time().seconds; }

int64_t HostClock::ms_until(int64_t second) {
  const host::Time t = host_.real_time();
  if (t.seconds >= second) return 0;
  // The nanoseconds already gone of this second, rounded down, so that the
  // wait is never short.
  return (second - t.seconds) * 1000 - t.nanoseconds / 1'000'000;
}

int64_t HostClock::milliseconds() { return host_.monotonic_ms(); }

}  // namespace dos
