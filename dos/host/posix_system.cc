// PosixHost: waiting, terminals, clocks and this process's own facts.
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <vector>

#include "dos/host/posix_host.h"

extern char** environ;

namespace dos::host {

int PosixHost::poll(std::span<PollItem> items, int timeout_ms) {
  std::vector<pollfd> fds(items.size());
  for (size_t i = 0; i < items.size(); ++i) fds[i] = {items[i].fd, POLLIN, 0};
  const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout_ms);
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].readable = ready > 0 && (fds[i].revents & POLLIN) != 0;
    items[i].hung_up = ready > 0 && (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  }
  return ready < 0 ? 0 : ready;
}

bool PosixHost::is_terminal(int fd) { return ::isatty(fd) == 1; }

std::optional<TerminalSize> PosixHost::terminal_size(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
  return TerminalSize{ws.ws_col, ws.ws_row};
}

Time PosixHost::real_time() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return {ts.tv_sec, ts.tv_nsec};
}

int64_t PosixHost::monotonic_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void PosixHost::sleep_ms(int64_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

LocalTime PosixHost::local_time(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

int64_t PosixHost::seconds_of(const LocalTime& time) {
  std::tm tm{};
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(::mktime(&tm));
}

std::vector<std::string> PosixHost::environment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

std::string PosixHost::working_directory() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

std::string PosixHost::executable_path() {
  Outcome<std::string> self = read_link("/proc/self/exe");
  return self.ok() ? *self : std::string();
}

std::shared_ptr<Host> posix_host() {
  // Stateless, so one serves every machine of the process.
  static const std::shared_ptr<Host> host = std::make_shared<PosixHost>();
  return host;
}

}  // namespace dos::host
