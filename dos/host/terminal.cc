#include "dos/host/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace dos::host {

namespace {

// The modes to put back. This is process-wide on purpose and on purpose
// alone: exit handlers and signal handlers take no arguments, yet must find
// the modes. Only the active Terminal's constructor and destructor write it;
// `held` says it is valid and is written last, after a signal fence.
struct SavedModes {
  termios modes{};
  int fd = -1;
  volatile sig_atomic_t held = 0;
};
SavedModes g_saved;

// The display's restoring bytes, under the same rule as the modes.
struct SavedOutput {
  std::array<char, 256> bytes{};
  size_t length = 0;
  int fd = -1;
  volatile sig_atomic_t held = 0;
};
SavedOutput g_output;

// Signals that end the process without running exit handlers. The first
// five are faults, caught whatever their disposition was; the rest only
// while nothing else handles them (the keyboard takes SIGINT, SIGTERM and
// SIGHUP as Ctrl-Break, and the process then ends through exit).
constexpr std::array<int, 9> kSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL,
                                         SIGHUP,  SIGINT,  SIGQUIT, SIGTERM};
constexpr std::size_t kFaultSignals = 5;
constexpr std::size_t kSignalCount = kSignals.size();

extern "C" void restore_and_raise(int signal_number) {
  Terminal::restore_now();
  // SA_RESETHAND has put back the default action, and SA_NODEFER lets the
  // signal act at once.
  raise(signal_number);
}

extern "C" void restore_at_exit() { Terminal::restore_now(); }

volatile sig_atomic_t g_continued = 0;

termios raw_modes(termios modes);
void write_held_output();
void catch_stop_signals();

// SIGTSTP: the terminal as it was, then the stop itself, with the default
// action that SA_RESETHAND has put back; the process goes on here once
// continued, and takes the signal again.
extern "C" void stop_with_terminal_restored(int signal_number) {
  const int saved_errno = errno;
  if (g_output.held) write_held_output();
  if (g_saved.held) tcsetattr(g_saved.fd, TCSANOW, &g_saved.modes);
  raise(signal_number);
  catch_stop_signals();
  errno = saved_errno;
}

// SIGCONT, after any stop (SIGSTOP too). A process continued in the
// background leaves the modes alone: setting them there would stop it.
extern "C" void resume_terminal(int) {
  const int saved_errno = errno;
  if (g_saved.held && tcgetpgrp(g_saved.fd) == getpgrp()) {
    const termios raw = raw_modes(g_saved.modes);
    tcsetattr(g_saved.fd, TCSANOW, &raw);
  }
  g_continued = 1;
  errno = saved_errno;
}

void register_exit_handlers() {
  // Registered once per process; restore_now does nothing when no modes are
  // held, so the handlers stay harmless after the Terminal is gone.
  static const bool registered = [] {
    std::atexit(restore_at_exit);
    std::at_quick_exit(restore_at_exit);
    return true;
  }();
  (void)registered;
}

void write_held_output() {
  size_t done = 0;
  while (done < g_output.length) {
    const ssize_t n = write(g_output.fd, g_output.bytes.data() + done, g_output.length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

// Caught from the first Terminal or held output on, for the rest of the
// process (with nothing held the handlers only stop and note), unless the
// process has its own way with SIGTSTP.
void catch_stop_signals() {
  struct sigaction current {};
  if (sigaction(SIGTSTP, nullptr, &current) != 0) return;
  const bool ours = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == stop_with_terminal_restored;
  if (!ours && !((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL)) return;
  struct sigaction stop {};
  stop.sa_handler = stop_with_terminal_restored;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESETHAND | SA_NODEFER | SA_RESTART;
  sigaction(SIGTSTP, &stop, nullptr);
  struct sigaction resume {};
  resume.sa_handler = resume_terminal;
  sigemptyset(&resume.sa_mask);
  resume.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &resume, nullptr);
}

termios raw_modes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                          IXON);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// For held output without raw mode: the faults, caught once for the rest of
// the process whatever their disposition, as the Terminal catches them (the
// handler does nothing but raise again when nothing is held).
void catch_fault_signals() {
  static const bool caught = [] {
    struct sigaction ours {};
    ours.sa_handler = restore_and_raise;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (std::size_t i = 0; i < kFaultSignals; ++i) sigaction(kSignals[i], &ours, nullptr);
    return true;
  }();
  (void)caught;
}

}  // namespace

struct Terminal::Replaced {
  std::array<struct sigaction, kSignalCount> previous{};
  std::array<bool, kSignalCount> replaced{};
};

bool usable_terminal(int fd) {
  if (isatty(fd) != 1) return false;
  // Job control applies only to the controlling terminal; for another one
  // tcgetpgrp fails and nothing can stop us.
  const pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

Terminal::Terminal(int fd) : replaced_(std::make_unique<Replaced>()) {
  if (g_saved.held || !usable_terminal(fd)) return;
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return;
  register_exit_handlers();

  g_saved.modes = modes;
  g_saved.fd = fd;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_saved.held = 1;
  catch_signals();
  catch_stop_signals();

  termios raw = raw_modes(modes);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    release_signals();
    g_saved.held = 0;
    return;
  }
  active_ = true;
}

Terminal::~Terminal() {
  if (!active_) return;
  restore_now();
  g_saved.held = 0;
  release_signals();
}

void Terminal::restore_now() {
  const int saved_errno = errno;
  if (g_output.held) {
    g_output.held = 0;
    write_held_output();
  }
  if (g_saved.held) tcsetattr(g_saved.fd, TCSANOW, &g_saved.modes);
  errno = saved_errno;
}

void Terminal::hold_output(int fd, std::string_view bytes) {
  register_exit_handlers();
  catch_fault_signals();
  catch_stop_signals();
  g_output.held = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_output.length = std::min(bytes.size(), g_output.bytes.size());
  std::copy_n(bytes.data(), g_output.length, g_output.bytes.data());
  g_output.fd = fd;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_output.held = 1;
}

void Terminal::release_output() { g_output.held = 0; }

bool Terminal::take_continued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

void Terminal::catch_signals() {
  struct sigaction ours {};
  ours.sa_handler = restore_and_raise;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction current {};
    if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
    const bool is_default = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
    if (i >= kFaultSignals && !is_default) continue;
    if (sigaction(kSignals[i], &ours, &replaced_->previous[i]) == 0) replaced_->replaced[i] = true;
  }
}

void Terminal::release_signals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (!replaced_->replaced[i]) continue;
    replaced_->replaced[i] = false;
    // Leave alone a handler that someone installed after ours.
    struct sigaction current {};
    if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == restore_and_raise)
      sigaction(kSignals[i], &replaced_->previous[i], nullptr);
  }
}

}  // namespace dos::host
