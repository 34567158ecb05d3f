#include "dos/bios/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "dos/bios/terminal.h"
#include "dos/bios/terminfo_keys.h"

namespace dos::bios {

namespace {

// Process-wide because a signal handler can reach nothing else: the
// Ctrl-Break flag, and the write end of the catching keyboard's wake-up pipe
// (-1 while no keyboard catches signals). Only that keyboard reads or
// clears them.
volatile sig_atomic_t g_break = 0;
volatile sig_atomic_t g_wake_fd = -1;

constexpr std::array<int, 3> kBreakSignals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_break_signal(int) {
  const int saved_errno = errno;
  g_break = 1;
  const int fd = g_wake_fd;
  if (fd >= 0) {
    const char byte = 0;
    // A full pipe already holds a wake-up; nothing is lost.
    ssize_t written = write(fd, &byte, 1);
    (void)written;
  }
  errno = saved_errno;
}

int input_fd(const KeyboardOptions& options) {
  switch (options.source) {
    case KeyboardOptions::Source::automatic:
      return usable_terminal(STDIN_FILENO) ? STDIN_FILENO : -1;
    case KeyboardOptions::Source::descriptor: return options.fd;
    case KeyboardOptions::Source::none: break;
  }
  return -1;
}

std::vector<KeySequence> sequences_for(const KeyboardOptions& options, int fd) {
  if (options.source == KeyboardOptions::Source::automatic && fd >= 0)
    return terminal_sequences();
  return fallback_sequences();
}

void drain(int fd) {
  std::array<char, 64> bytes{};
  while (read(fd, bytes.data(), bytes.size()) > 0) {
  }
}

}  // namespace

Keyboard::Keyboard(KeyboardOptions options)
    : fd_(input_fd(options)),
      decoder_(sequences_for(options, fd_)),
      escape_delay_(std::max(options.escape_delay_ms, 0)) {
  if (options.catch_signals) catch_signals();
}

Keyboard::~Keyboard() { release_signals(); }

bool Keyboard::break_pending() const { return catching_ && g_break != 0; }

bool Keyboard::key_ready() {
  if (break_pending()) return true;
  take_input();
  return count_ > 0;
}

int Keyboard::read_key() {
  if (break_pending()) {
    g_break = 0;
    drain(wake_read_fd_);
    return kCtrlBreak;
  }
  if (count_ == 0) take_input();
  if (count_ == 0) return 0;
  const int code = buffer_[head_];
  head_ = (head_ + 1) % kBufferSize;
  --count_;
  return code;
}

bool Keyboard::push_key(int code) {
  if (count_ == kBufferSize) return false;
  buffer_[(head_ + count_) % kBufferSize] = code;
  ++count_;
  return true;
}

void Keyboard::store(const std::vector<std::uint16_t>& keys) {
  for (std::uint16_t code : keys) push_key(code);
}

// Reads what the input holds, at most as many bytes as the buffer has room
// for keys, and decides held bytes that have waited out the escape delay.
void Keyboard::take_input() {
  while (fd_ >= 0 && count_ < kBufferSize) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if ((p.revents & POLLIN) == 0) {
      fd_ = -1;  // hung up or closed: no more keys
      break;
    }
    std::array<char, kBufferSize> bytes{};
    const ssize_t got = read(fd_, bytes.data(), kBufferSize - count_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) break;
    if (got <= 0) {
      fd_ = -1;
      break;
    }
    store(decoder_.feed({bytes.data(), static_cast<std::size_t>(got)}));
    held_since_.reset();
    if (decoder_.pending() > 0) held_since_ = std::chrono::steady_clock::now();
  }
  if (decoder_.pending() == 0) return;
  if (fd_ >= 0 && held_since_ &&
      std::chrono::steady_clock::now() - *held_since_ < escape_delay_)
    return;
  store(decoder_.flush());
  held_since_.reset();
}

bool Keyboard::wait_for_key(int timeout_ms, int also_fd) {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> deadline;
  if (timeout_ms >= 0) deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (key_ready()) return true;
    if (wait_hook_) wait_hook_();
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> wake_at = deadline;
    if (held_since_) {
      const Clock::time_point decide_at = *held_since_ + escape_delay_;
      if (!wake_at || decide_at < *wake_at) wake_at = decide_at;
    }
    int wait_ms = -1;
    if (wake_at) {
      if (*wake_at <= now) {
        if (deadline && *deadline <= now) return false;
        wait_ms = 0;
      } else {
        // Rounded up, so that the wake-up is never early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake_at - now);
        wait_ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1 << 30));
      }
    }
    std::array<pollfd, 3> fds{};
    nfds_t used = 0;
    if (also_fd >= 0) fds[used++] = {also_fd, POLLIN, 0};
    if (fd_ >= 0) fds[used++] = {fd_, POLLIN, 0};
    if (wake_read_fd_ >= 0) fds[used++] = {wake_read_fd_, POLLIN, 0};
    poll(fds.data(), used, wait_ms);
    // A wake-up byte without a pending break would keep the poll awake.
    if (wake_read_fd_ >= 0 && g_break == 0) drain(wake_read_fd_);
    if (also_fd >= 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) return key_ready();
  }
}

void Keyboard::catch_signals() {
  if (g_wake_fd >= 0) throw std::logic_error("another keyboard already takes the signals");
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "keyboard wake-up pipe");
  wake_read_fd_ = ends[0];
  wake_write_fd_ = ends[1];
  g_break = 0;
  g_wake_fd = wake_write_fd_;

  struct sigaction ours {};
  ours.sa_handler = on_break_signal;
  sigemptyset(&ours.sa_mask);
  // Other system calls go on where they were; the wait's poll is woken by
  // the pipe instead.
  ours.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kBreakSignals.size(); ++i)
    sigaction(kBreakSignals[i], &ours, &previous_[i]);
  catching_ = true;
}

void Keyboard::release_signals() {
  if (!catching_) return;
  for (std::size_t i = 0; i < kBreakSignals.size(); ++i)
    sigaction(kBreakSignals[i], &previous_[i], nullptr);
  g_wake_fd = -1;
  g_break = 0;
  close(wake_read_fd_);
  close(wake_write_fd_);
  catching_ = false;
}

}  // namespace dos::bios
