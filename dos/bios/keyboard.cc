#include "dos/bios/keyboard.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>

#include "dos/bios/terminfo_keys.h"
#include "dos/host/terminal.h"

namespace dos::bios {

namespace {

int input_fd_of(const KeyboardOptions& options) {
  switch (options.source) {
    case KeyboardOptions::Source::automatic:
      return host::usable_terminal(host::kStandardInput) ? host::kStandardInput : -1;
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

}  // namespace

Keyboard::Keyboard(host::Host& host, KeyboardOptions options)
    : host_(host),
      fd_(input_fd_of(options)),
      decoder_(sequences_for(options, fd_)),
      escape_delay_(std::max(options.escape_delay_ms, 0)) {
  if (options.catch_signals) signals_ = std::make_unique<host::BreakSignals>(options.hangup_reloads);
}

Keyboard::~Keyboard() = default;

bool Keyboard::break_pending() const { return break_noted_ || (signals_ && signals_->pending()); }

bool Keyboard::key_ready() {
  if (break_pending()) return true;
  take_input();
  return count_ > 0;
}

int Keyboard::read_key() {
  if (break_pending()) {
    break_noted_ = false;
    if (signals_) signals_->take();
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
    std::array<host::PollItem, 1> item{};
    item[0].fd = fd_;
    if (host_.poll(item, 0) <= 0) break;
    if (!item[0].readable) {
      fd_ = -1;  // hung up or closed: no more keys
      break;
    }
    std::array<uint8_t, kBufferSize> bytes{};
    const host::Outcome<size_t> got = host_.read(fd_, std::span(bytes).first(kBufferSize - count_));
    if (!got.ok() && got.error() == EAGAIN) break;
    if (!got.ok() || *got == 0) {
      fd_ = -1;
      break;
    }
    store(decoder_.feed({reinterpret_cast<const char*>(bytes.data()), *got}));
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
    if (signals_ && signals_->reload_pending()) return false;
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
    std::array<host::PollItem, 3> items{};
    size_t used = 0;
    if (also_fd >= 0) items[used++].fd = also_fd;
    if (fd_ >= 0) items[used++].fd = fd_;
    if (signals_) items[used++].fd = signals_->wake_fd();
    host_.poll(std::span(items).first(used), wait_ms);
    // A wake-up byte without a pending break would keep the poll awake.
    if (signals_) signals_->drain_if_idle();
    if (also_fd >= 0 && (items[0].readable || items[0].hung_up)) return key_ready();
  }
}

}  // namespace dos::bios
