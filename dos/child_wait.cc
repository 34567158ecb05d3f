#include "dos/child_wait.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "dos/bios/key_decoder.h"
#include "dos/machine.h"
#include "dos/process.h"

namespace dos {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How long one wait lasts at most before the child, the keys and the grace
// are looked at again.
constexpr int kWaitMs = 50;
// Read at most this much before looking at the child again, so that a
// child that writes without pause is still seen to end or stopped.
constexpr size_t kReadRound = size_t{1} << 20;

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kCtrlBackslash = 0x1C;
// What the terminal's erase character is (the Linux default), for the
// backspace key.
constexpr char kErase = 0x7F;

// Ending the child: the first signal to its group, then SIGKILL to what is
// left of it once the grace is over.
class ChildEnd {
 public:
  ChildEnd(host::Host& host, int pid) : host_(host), pid_(pid) {}

  void begin(host::Signal first) {
    if (since_) return;
    signal_child(host_, pid_, first);
    // A stopped child takes the signal only once it goes on.
    signal_child(host_, pid_, host::Signal::cont);
    since_ = SteadyClock::now();
  }
  bool begun() const { return since_.has_value(); }
  // Milliseconds of the grace left (0 when over).
  int ms_left() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*since_ + kStopGrace - SteadyClock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, kWaitMs));
  }
  void kill_when_due() {
    if (since_ && !killed_ && SteadyClock::now() - *since_ >= kStopGrace) {
      signal_child(host_, pid_, host::Signal::kill);
      killed_ = true;
    }
  }
  // The child has ended: what it left of its group gets the rest of the
  // grace.
  void finish() {
    if (!since_) return;
    while (host_.signal_group(pid_, host::Signal::test).ok() && SteadyClock::now() - *since_ < kStopGrace)
      host_.sleep_ms(kWaitMs);
    (void)host_.signal_group(pid_, host::Signal::kill);
  }

 private:
  host::Host& host_;
  int pid_;
  std::optional<SteadyClock::time_point> since_;
  bool killed_ = false;
};

// The byte a key types on the child's terminal; nothing for keys that type
// none there (function and cursor keys on a dumb terminal), and for those
// that would signal it past us (Ctrl-Z stops, Ctrl-\ quits).
std::optional<char> typed_byte(int key) {
  if (key == bios::key::backspace) return kErase;
  const auto byte = static_cast<uint8_t>(key & 0xFF);
  if (byte == 0 || byte == kCtrlZ || byte == kCtrlBackslash) return std::nullopt;
  return static_cast<char>(byte);
}

// Takes the keys typed: Ctrl-C and F3 end the child (while `end` is
// there: never once it is gone, when its id may be another's), F3 stops
// the program too; the rest go to `typed_to` when there is one.
void take_keys(bios::Keyboard& keyboard, ConsoleChannel* typed_to, ChildEnd* end) {
  std::string typed;
  while (!keyboard.break_pending() && keyboard.key_ready()) {
    const int key = keyboard.read_key();
    if (key == bios::Keyboard::kCtrlBreak) {
      keyboard.note_break();  // a stop came meanwhile: it stays for the program
    } else if ((key & 0xFF) == kCtrlC) {
      if (end) end->begin(host::Signal::interrupt);
    } else if (key == bios::key::f3) {
      if (end) end->begin(host::Signal::terminate);
      keyboard.note_break();
    } else if (typed_to) {
      if (std::optional<char> byte = typed_byte(key)) typed += *byte;
    }
  }
  if (!typed.empty()) typed_to->type(typed);
}

}  // namespace

host::Outcome<host::ChildState> wait_for_child(Machine& machine, int pid, ConsoleChannel* console) {
  host::Host& host = machine.host();
  bios::Keyboard& keyboard = machine.keyboard();
  bios::Video& video = machine.video();
  ConsoleChannel* typed_to = console && console->controlling() ? console : nullptr;
  ChildEnd end(host, pid);
  host::Outcome<int> pidfd = host.watch_process(pid);
  bool open = console != nullptr;
  bool shown = true;       // the display shows all that was passed
  bool stop_seen = false;  // the stop descriptor woke us without a stop
  host::Outcome<host::ChildState> state = host::ChildState{};
  for (;;) {
    state = host.wait(pid, false, true);
    if (!state.ok()) break;
    if (state->kind == host::ChildState::Kind::exited || state->kind == host::ChildState::Kind::signalled) break;
    if (state->kind == host::ChildState::Kind::stopped) end.begin(host::Signal::terminate);
    if (keyboard.break_pending()) end.begin(host::Signal::terminate);
    take_keys(keyboard, typed_to, &end);
    end.kill_when_due();
    if (!shown && video.ms_until_frame() == 0) {
      video.present();
      shown = true;
    }

    int timeout_ms = kWaitMs;
    if (!shown) timeout_ms = std::min<int>(timeout_ms, static_cast<int>(video.ms_until_frame()));
    if (end.begun()) timeout_ms = std::min(timeout_ms, end.ms_left());
    std::array<host::PollItem, 4> items{};
    size_t used = 0;
    if (pidfd.ok()) items[used++].fd = *pidfd;
    if (keyboard.input_fd() >= 0) items[used++].fd = keyboard.input_fd();
    const bool watch_stop = keyboard.stop_fd() >= 0 && !keyboard.break_pending() && !stop_seen;
    if (watch_stop) items[used++].fd = keyboard.stop_fd();
    const size_t console_item = used;
    if (open) items[used++].fd = console->fd();
    // A signal cuts the wait short; the loop then looks at the stop.
    host.poll(std::span(items).first(used), timeout_ms);
    if (watch_stop && items[console_item - 1].readable && !keyboard.break_pending()) stop_seen = true;
    if (open && (items[console_item].readable || items[console_item].hung_up)) {
      bool passed = false;
      open = console->pass_some(machine, kReadRound, passed);
      if (passed) shown = false;
    }
  }
  if (pidfd.ok()) (void)host.close(*pidfd);
  if (console) {
    // What the child wrote just before it ended; a program it left behind
    // that still writes is not waited for.
    bool passed = false;
    if (open) console->pass_some(machine, kReadRound, passed);
    console->finish(machine);
    video.present();
  }
  // Keys typed for the child are not the program's.
  take_keys(keyboard, nullptr, nullptr);
  end.finish();
  return state;
}

}  // namespace dos
