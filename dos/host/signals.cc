#include "dos/host/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace dos::host {
namespace {

// Process-wide because a signal handler can reach nothing else: the
// Ctrl-Break flag, and the write end of the catcher's wake-up pipe (-1
// while nobody catches). Only the catcher reads or clears them.
volatile sig_atomic_t g_break = 0;
volatile sig_atomic_t g_wake_fd = -1;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_reload = 0;

constexpr std::array<int, 3> kBreakSignals = {SIGINT, SIGTERM, SIGHUP};


void wake();

extern "C" void on_break_signal(int) {
  const int saved_errno = errno;
  g_break = 1;
  wake();
  errno = saved_errno;
}

void wake() {
  const int fd = g_wake_fd;
  if (fd >= 0) {
    const char byte = 0;
    // A full pipe already holds a wake-up; nothing is lost.
    ssize_t written = write(fd, &byte, 1);
    (void)written;
  }
}

extern "C" void on_reload_signal(int) {
  const int saved_errno = errno;
  g_reload = 1;
  wake();
  errno = saved_errno;
}

extern "C" void on_resize(int) { g_resized = 1; }

InterruptFlag* g_interrupt_flag = nullptr;

extern "C" void on_interrupt(int) {
  if (g_interrupt_flag) *g_interrupt_flag = 1;
}

void drain(int fd) {
  std::array<char, 64> bytes{};
  while (read(fd, bytes.data(), bytes.size()) > 0) {
  }
}

}  // namespace

struct BreakSignals::Previous {
  std::array<struct sigaction, kBreakSignals.size()> actions{};
};

BreakSignals::BreakSignals(bool hangup_reloads) {
  if (g_wake_fd >= 0) throw std::logic_error("another keyboard already takes the signals");
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "keyboard wake-up pipe");
  read_fd_ = ends[0];
  write_fd_ = ends[1];
  previous_ = std::make_unique<Previous>();
  g_break = 0;
  g_reload = 0;
  g_wake_fd = write_fd_;

  struct sigaction ours {};
  ours.sa_handler = on_break_signal;
  sigemptyset(&ours.sa_mask);
  // Other system calls go on where they were; waits are woken by the pipe.
  ours.sa_flags = SA_RESTART;
  struct sigaction reload = ours;
  reload.sa_handler = on_reload_signal;
  for (std::size_t i = 0; i < kBreakSignals.size(); ++i) {
    const bool reloads = hangup_reloads && kBreakSignals[i] == SIGHUP;
    sigaction(kBreakSignals[i], reloads ? &reload : &ours, &previous_->actions[i]);
  }
}

BreakSignals::~BreakSignals() {
  for (std::size_t i = 0; i < kBreakSignals.size(); ++i) sigaction(kBreakSignals[i], &previous_->actions[i], nullptr);
  g_wake_fd = -1;
  g_break = 0;
  g_reload = 0;
  close(read_fd_);
  close(write_fd_);
}

bool BreakSignals::pending() const { return g_break != 0; }

void BreakSignals::take() {
  g_break = 0;
  drain(read_fd_);
}

void BreakSignals::drain_if_idle() {
  if (g_break == 0 && g_reload == 0) drain(read_fd_);
}

bool BreakSignals::take_reload() {
  if (g_reload == 0) return false;
  g_reload = 0;
  if (g_break == 0) drain(read_fd_);
  return true;
}

bool BreakSignals::reload_pending() const { return g_reload != 0; }

struct ResizeSignal::Previous {
  struct sigaction action {};
};

ResizeSignal::ResizeSignal() : previous_(std::make_unique<Previous>()) {
  g_resized = 0;
  struct sigaction ours {};
  ours.sa_handler = on_resize;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &ours, &previous_->action);
}

ResizeSignal::~ResizeSignal() {
  sigaction(SIGWINCH, &previous_->action, nullptr);
}

bool ResizeSignal::take() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

bool ResizeSignal::pending() const { return g_resized != 0; }

void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

void ignore_file_size_limit() { signal(SIGXFSZ, SIG_IGN); }

void set_on_interrupt(InterruptFlag* flag) {
  g_interrupt_flag = flag;
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace dos::host
