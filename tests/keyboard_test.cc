/*
 * Exercises Keyboard through two kinds of input: bytes written to a pipe, and stop signals raised
 * in the test process. The pipe tests build a keyboard with a chosen escape delay, type raw bytes
 * and compare the key codes that come out. The signal tests give the keyboard no byte source and
 * check that a signal turns into Ctrl-Break or a reload request. Long waits are allowed a minute
 * but must mostly prove to end within thirty seconds, so a missed wake-up fails instead of passing
 * late.
 */
#include "dos/bios/keyboard.h"

#include <array>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/host_conditions.h"

namespace {

using dos::bios::Keyboard;
using dos::bios::KeyboardOptions;
namespace key = dos::bios::key;

// A keyboard reading a pipe the test writes to; no terminal, no signals.
class PipeKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pipe_.ok()); }

  // A delay of 0 lets a trailing Esc count as a key at once, while 60'000 keeps an unfinished
  // sequence pending for longer than a test runs.
  Keyboard make(int escape_delay_ms) {
    KeyboardOptions options;
    options.source = KeyboardOptions::Source::descriptor;
    options.fd = pipe_.read_end();
    options.catch_signals = false;
    options.escape_delay_ms = escape_delay_ms;
    return Keyboard(*dos::host::posix_host(), options);
  }
  // A failed write ends only this helper, and the test body goes on after it.
  void type(std::string_view bytes) {
    ASSERT_TRUE(pipe_.write(bytes));
  }
  void close_writer() { pipe_.close_write_end(); }
  // key_ready() has to be asked first, because read_key() answers 0 when there is no key.
  std::vector<int> read_all(Keyboard& keyboard) {
    std::vector<int> keys;
    while (keyboard.key_ready()) keys.push_back(keyboard.read_key());
    return keys;
  }

  test::Pipe pipe_;
};

TEST_F(PipeKeyboardTest, KeysComeOutInTheOrderTyped) {
  Keyboard keyboard = make(0);
  EXPECT_FALSE(keyboard.key_ready());
  EXPECT_EQ(keyboard.read_key(), 0);
  // ESC O R is F3. The question mark becomes 0x353F, with scan code 0x35 in the high byte and
  // character 0x3F in the low one.
  type("\x1bOR?");
  type("\x1b[11~\x03\x1b");
  EXPECT_EQ(read_all(keyboard), (std::vector<int>{key::f3, 0x353F, key::f1, key::ctrl_c,
                                                    key::escape}));
  EXPECT_EQ(keyboard.read_key(), 0);
}

TEST_F(PipeKeyboardTest, PushedKeysShareTheFifteenKeyBuffer) {
  Keyboard keyboard = make(0);
  // The buffer takes any number as a key, so the values 1 to 15 make the order visible. The
  // refused sixteenth must not disturb them.
  for (int i = 1; i <= 15; ++i) EXPECT_TRUE(keyboard.push_key(i));
  EXPECT_FALSE(keyboard.push_key(16));
  std::vector<int> expected;
  for (int i = 1; i <= 15; ++i) expected.push_back(i);
  EXPECT_EQ(read_all(keyboard), expected);
  EXPECT_TRUE(keyboard.push_key(Keyboard::kCtrlBreak));
  EXPECT_EQ(keyboard.read_key(), Keyboard::kCtrlBreak);
}

TEST_F(PipeKeyboardTest, KeysBeyondTheBufferWaitOnTheInput) {
  Keyboard keyboard = make(0);
  type(std::string(20, 'a'));
  ASSERT_TRUE(keyboard.key_ready());
  // The buffer is full: a pushed key is lost, typed ones are not.
  EXPECT_FALSE(keyboard.push_key(key::f1));
  // Fifteen of the twenty keys fit the buffer, and the other five follow from the pipe as reading
  // makes room.
  EXPECT_EQ(read_all(keyboard), std::vector<int>(20, 0x1E61));
}

TEST_F(PipeKeyboardTest, SequenceSplitAcrossReadsIsOneKey) {
  // ESC [ 1 could still become several keys, so nothing is ready until 3~ completes it as F3.
  Keyboard keyboard = make(60'000);
  type("\x1b[1");
  EXPECT_FALSE(keyboard.key_ready());
  type("3~");
  EXPECT_EQ(read_all(keyboard), std::vector<int>{key::f3});
}

TEST_F(PipeKeyboardTest, WaitDecidesALoneEscAfterTheDelay) {
  // The 20 ms delay must end the wait, not the wait's own limit of a minute.
  Keyboard keyboard = make(20);
  type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(keyboard.wait_for_key(60'000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(keyboard.read_key(), key::escape);
}

TEST_F(PipeKeyboardTest, WaitWakesWhenAKeyArrives) {
  Keyboard keyboard = make(0);
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    type("?");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(keyboard.wait_for_key(60'000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // Only EXPECT checks stand before the join, since leaving the test with the thread still
  // joinable would terminate the process.
  typist.join();
  EXPECT_EQ(keyboard.read_key(), 0x353F);
  EXPECT_FALSE(keyboard.wait_for_key(0));
}

TEST_F(PipeKeyboardTest, EndOfInputEndsTheKeysButNotWhatCameBefore) {
  Keyboard keyboard = make(60'000);
  // The end of input settles the pending Esc at once, although its delay of a minute has not run
  // out.
  type("ab\x1b");
  close_writer();
  EXPECT_EQ(read_all(keyboard), (std::vector<int>{0x1E61, 0x3062, key::escape}));
  EXPECT_FALSE(keyboard.wait_for_key(0));
}

// Keyboards that catch the stop signals; the process's actions for them are
// put back after each test whatever the keyboard did.
class BreakSignalTest : public ::testing::Test {
 protected:
  static constexpr std::array<int, 3> kSignals = {test::kSigInt, test::kSigTerm, test::kSigHup};

  void SetUp() override { ASSERT_TRUE(saved_.ok()); }
  static KeyboardOptions catching() {
    KeyboardOptions options;
    options.source = KeyboardOptions::Source::none;
    options.catch_signals = true;
    return options;
  }

  // As a fixture member this outlives the keyboards in the test body, so it restores the actions
  // after they have put back theirs.
  test::SavedSignalActions saved_{kSignals};
};

// Only its address matters: the tests compare it with the installed handler and never raise a
// signal while it is in place.
extern "C" void marker_handler(int) {}

TEST_F(BreakSignalTest, StopSignalsArriveAsCtrlBreakBeforeBufferedKeys) {
  for (int signal_number : kSignals) {
    // Each round needs its own keyboard, destroyed before the next is built, because a second one
    // catching signals at the same time throws.
    Keyboard keyboard(*dos::host::posix_host(), catching());
    EXPECT_FALSE(keyboard.key_ready());
    keyboard.push_key(0x1E61);
    ASSERT_TRUE(test::raise_signal(signal_number));
    EXPECT_TRUE(keyboard.key_ready()) << signal_number;
    EXPECT_EQ(keyboard.read_key(), Keyboard::kCtrlBreak) << signal_number;
    EXPECT_EQ(keyboard.read_key(), 0x1E61) << signal_number;
    EXPECT_FALSE(keyboard.key_ready()) << signal_number;
  }
}

TEST_F(BreakSignalTest, AHangUpCanAskForAReloadInsteadAndEndsTheWait) {
  KeyboardOptions options = catching();
  options.hangup_reloads = true;
  Keyboard keyboard(*dos::host::posix_host(), options);
  ASSERT_TRUE(test::raise_signal(test::kSigHup));
  EXPECT_FALSE(keyboard.key_ready());  // no Ctrl-Break
  EXPECT_FALSE(keyboard.wait_for_key(60'000));  // at once
  EXPECT_TRUE(keyboard.take_reload());
  // Taking the request clears it, so one hang-up gives one reload.
  EXPECT_FALSE(keyboard.take_reload());
  // The stop signals still stop.
  ASSERT_TRUE(test::raise_signal(test::kSigTerm));
  EXPECT_EQ(keyboard.read_key(), Keyboard::kCtrlBreak);
  EXPECT_FALSE(keyboard.take_reload());
}

TEST_F(BreakSignalTest, PreviousActionsComeBackWithTheKeyboard) {
  for (int signal_number : kSignals) ASSERT_TRUE(test::set_signal_handler(signal_number, marker_handler));
  {
    Keyboard keyboard(*dos::host::posix_host(), catching());
    EXPECT_NE(test::signal_handler(test::kSigTerm), marker_handler);
    // The refused keyboard must not touch the actions the first one saved, or the loop below would
    // not find marker_handler again.
    EXPECT_THROW(Keyboard second(*dos::host::posix_host(), catching()), std::logic_error);
  }
  for (int signal_number : kSignals) {
    EXPECT_EQ(test::signal_handler(signal_number), marker_handler) << signal_number;
  }
  // The slot is free again for the next keyboard.
  Keyboard again(*dos::host::posix_host(), catching());
}

TEST_F(BreakSignalTest, WaitWakesAtOnceOnASignalToAnotherThread) {
  Keyboard keyboard(*dos::host::posix_host(), catching());
  // raise() in a thread goes to that thread, so this thread's poll is not
  // interrupted and only the wake-up pipe can end the wait.
  std::thread stopper([] {
    // The pause gives the main thread time to enter its wait before the signal comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    test::raise_signal(test::kSigTerm);
  });
  const auto start = std::chrono::steady_clock::now();
  const bool ready = keyboard.wait_for_key(60'000);
  const auto waited = std::chrono::steady_clock::now() - start;
  stopper.join();
  EXPECT_TRUE(ready);
  EXPECT_LT(waited, std::chrono::seconds(30));
  EXPECT_EQ(keyboard.read_key(), Keyboard::kCtrlBreak);
  // One signal gives one key, so a further wait finds nothing left over.
  EXPECT_FALSE(keyboard.wait_for_key(0));
}

}  // namespace
