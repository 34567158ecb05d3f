// The programs the service runs meet a console of their own, never the
// sysop's terminal: the real service on tmux panes, with real programs as
// the COPY shell commands.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/service_pane.h"

namespace {

using namespace std::chrono_literals;

const std::string kVertical = "\u2502";
const std::string kHistoryTitle = "\u2552\u2550 Recent History \u2550";
const std::string kActivityTitle = "\u2552\u2550 Current Activity ";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A COPY of W:\<origin> into W:\OUT with this shell command.
std::string copy_of(const std::string& origin, const std::string& destination) {
  return "COPY W:\\" + origin + " W:\\OUT\\" + destination;
}

// The 25-row screen's heading and windows as the service draws them.
void expect_screen_intact(const std::vector<std::string>& rows) {
  ASSERT_GE(rows.size(), 24u);
  EXPECT_EQ(rows[0].substr(67, 12), "ZYMLAN v1.00") << rows[0];
  EXPECT_EQ(rows[1].rfind(kHistoryTitle, 0), 0u) << rows[1];
  EXPECT_EQ(rows[7].rfind(kActivityTitle, 0), 0u) << rows[7];
  for (size_t r = 8; r <= 22; ++r) EXPECT_EQ(rows[r].rfind(kVertical, 0), 0u) << rows[r];
}

class ChildConsoleE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::host_program("zip").empty() || test::host_program("unzip").empty()) {
      GTEST_SKIP() << "zip and unzip are needed (scripts/setup.sh installs them)";
    }
    // A password-protected upload, as a board's user may send one.
    test::write_file(t_.path("data.txt"), "hello\n");
    test::RunOptions zip;
    zip.argv = {test::host_program("zip"), "-q", "-P", "secret", "ENC.ZIP", "data.txt"};
    zip.cwd = t_.path("");
    ASSERT_EQ(test::run(zip).exit_code, 0);
  }

  test::ServicePane t_;
};

// The password prompt of `unzip -t` shows in window 0 and takes the keys
// typed; Ctrl-C ends the program instead, and the COPY is answered either
// way, the service going on with the next request.
TEST_F(ChildConsoleE2eTest, AProgramAskingForAPasswordGetsTheKeysOrCtrlC) {
  ASSERT_TRUE(t_.start());
  t_.request("05", copy_of("ENC.ZIP", "ONE.ZIP"), "unzip -t %s", "answered");
  ASSERT_TRUE(t_.pane().wait_for("data.txt password:"));
  t_.pane().type_line("secret");
  ASSERT_TRUE(t_.answered("05"));
  EXPECT_NE(t_.answer("05").find("Copy successful"), std::string::npos);
  EXPECT_TRUE(t_.pane().wait_for("No errors detected"));

  t_.request("06", copy_of("ENC.ZIP", "TWO.ZIP"), "unzip -t %s", "broken off");
  ASSERT_TRUE(t_.pane().wait_for("TWO.$$2] data.txt password:"));
  t_.pane().keys("C-c");
  ASSERT_TRUE(t_.answered("06"));
  EXPECT_NE(t_.answer("06").find("Copy successful"), std::string::npos);
  ASSERT_TRUE(t_.pane().wait_for("[files: 2"));
  expect_screen_intact(lines_of(t_.pane().capture()));

  t_.request("07", copy_of("ENC.ZIP", "THREE.ZIP"), "", "next");
  ASSERT_TRUE(t_.answered("07"));
  EXPECT_NE(t_.answer("07").find("Copy successful"), std::string::npos);
  t_.pane().keys("F3");
  EXPECT_TRUE(t_.service_ended());
}

// In console mode a child has no terminal to ask on: the same program
// fails at once, and nobody needs to press a key.
TEST_F(ChildConsoleE2eTest, InConsoleModeTheProgramFailsFast) {
  ASSERT_TRUE(t_.start("/T1 /V"));
  t_.request("05", copy_of("ENC.ZIP", "ONE.ZIP"), "unzip -t %s", "no keys");
  ASSERT_TRUE(t_.answered("05"));
  EXPECT_NE(t_.answer("05").find("Copy successful"), std::string::npos);
  EXPECT_TRUE(t_.pane().wait_for("unable to get password"));
  t_.request("06", copy_of("ENC.ZIP", "TWO.ZIP"), "", "next");
  ASSERT_TRUE(t_.answered("06"));
  t_.pane().keys("F3");
  EXPECT_TRUE(t_.service_ended());
}

// What a child writes to /dev/tty is confined like the rest of its output:
// its escape sequences are glyphs in window 0, the Recent History window
// stays as it was.
TEST_F(ChildConsoleE2eTest, AWriterToDevTtyStaysInsideWindowZero) {
  test::write_file(t_.path("hijack.sh"), "printf '\\033[5;5H\\033[41mHIJACK' >/dev/tty\n");
  ASSERT_TRUE(t_.start());
  t_.request("05", copy_of("ENC.ZIP", "ONE.ZIP"), "sh W:\\hijack.sh", "tty");
  ASSERT_TRUE(t_.answered("05"));
  ASSERT_TRUE(t_.pane().wait_for("[files: 1"));
  const std::vector<std::string> rows = lines_of(t_.pane().capture());
  expect_screen_intact(rows);
  for (int r = 0; r <= 6; ++r) EXPECT_EQ(rows[static_cast<size_t>(r)].find("HIJACK"), std::string::npos) << r;
  EXPECT_NE(t_.pane().capture().find(kVertical + " \u2190[5;5H\u2190[41mHIJACK"), std::string::npos);
  // No red background but the titles' (light grey on red).
  const std::string coloured = t_.pane().capture(true);
  EXPECT_FALSE(std::regex_search(coloured, std::regex("\x1b\\[41mHIJACK"))) << coloured;
  t_.pane().keys("F3");
  EXPECT_TRUE(t_.service_ended());
}

// Ten lines and then a long pause: the lines are on the screen while the
// child still runs (it waits until the test has seen them).
TEST_F(ChildConsoleE2eTest, OutputShowsWhileTheChildStillRuns) {
  test::write_file(t_.path("pause.sh"),
                   "for i in 1 2 3 4 5 6 7 8 9 10; do echo \"line $i\"; done\n"
                   "i=0; while [ ! -e seen ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n");
  ASSERT_TRUE(t_.start());
  t_.request("05", copy_of("ENC.ZIP", "ONE.ZIP"), "sh W:\\pause.sh", "pause");
  ASSERT_TRUE(t_.pane().wait_for("line 10"));
  EXPECT_FALSE(test::exists(t_.path("req/LAN05.RSP")));  // the child was still waiting
  test::write_file(t_.path("seen"), "");
  ASSERT_TRUE(t_.answered("05"));
  t_.pane().keys("F3");
  EXPECT_TRUE(t_.service_ended());
}

// A child sees a dumb terminal of window 0's size; its tabs stop every 8
// columns; CLS scrolls window 0 blank without sending a control string.
TEST_F(ChildConsoleE2eTest, ADumbTerminalOfWindowZerosSizeWithTabsAndCls) {
  test::write_file(t_.path("term.sh"), "printenv TERM COLUMNS LINES\nprintf 'a\\tb\\tc\\n'\n");
  ASSERT_TRUE(t_.start());
  t_.request("05", copy_of("ENC.ZIP", "ONE.ZIP"), "sh W:\\term.sh", "term");
  ASSERT_TRUE(t_.answered("05"));
  ASSERT_TRUE(t_.pane().wait_for("[files: 1"));
  const std::string shown = t_.pane().capture();
  EXPECT_NE(shown.find(kVertical + " dumb "), std::string::npos) << shown;
  EXPECT_NE(shown.find(kVertical + " 75 "), std::string::npos);
  EXPECT_NE(shown.find(kVertical + " 15 "), std::string::npos);
  EXPECT_NE(shown.find(kVertical + " a       b       c "), std::string::npos);

  t_.request("06", copy_of("ENC.ZIP", "TWO.ZIP"), "CLS", "cls");
  ASSERT_TRUE(t_.answered("06"));
  ASSERT_TRUE(t_.pane().wait_for("[files: 2"));
  const std::string cleared = t_.pane().capture();
  EXPECT_EQ(cleared.find("shell: CLS"), std::string::npos) << cleared;  // scrolled away
  EXPECT_EQ(cleared.find("\u2190["), std::string::npos) << cleared;
  expect_screen_intact(lines_of(cleared));
  t_.pane().keys("F3");
  EXPECT_TRUE(t_.service_ended());
}

// A note's escape sequences and bell are glyphs, on the full screen and in
// console mode: the terminal's title stays its own, and (in console mode,
// which has no colours of its own) nothing turns red.
TEST_F(ChildConsoleE2eTest, ANoteWithControlBytesShowsAsGlyphs) {
  for (bool console_mode : {false, true}) {
    SCOPED_TRACE(console_mode);
    test::ServicePane t;
    ASSERT_TRUE(t.start(console_mode ? "/T1 /V" : "/T1"));
    const std::string title = t.pane().title();
    test::write_file(t.path("SRC.ZIP"), "zip");
    t.request("05", copy_of("SRC.ZIP", "ONE.ZIP"), "", "n\x1b]0;PWNED\x07\x1b[31mred");
    ASSERT_TRUE(t.answered("05"));
    EXPECT_TRUE(t.pane().wait_for("n\u2190]0;PWNED\u2022\u2190[31mred"));
    EXPECT_EQ(t.pane().title(), title);
    if (console_mode) {
      EXPECT_EQ(t.pane().capture(true).find("\x1b[31m"), std::string::npos);
    }
    t.pane().keys("F3");
    EXPECT_TRUE(t.service_ended());
  }
}

// Rows 8 to 22: window 0's interior on a 25-row screen.
std::string window_zero(test::TmuxPane& pane) {
  const std::vector<std::string> rows = lines_of(pane.capture());
  std::string out;
  for (size_t r = 8; r <= 22 && r < rows.size(); ++r) out += rows[r] + "\n";
  return out;
}

// A stop by SIGTSTP gives the shell its terminal back; after fg the input
// is raw again (F1 is a key for the service, not echoed) and the screen is
// all repainted.
TEST_F(ChildConsoleE2eTest, StopAndContinueRestoreAndRepaint) {
  ASSERT_TRUE(t_.start());
  ASSERT_TRUE(t_.stop_service_from_terminal());
  ASSERT_TRUE(t_.pane().wait_for("Stopped"));
  ASSERT_TRUE(t_.service_ended());
  EXPECT_TRUE(t_.terminal_modes_restored());
  t_.pane().type_line("fg");
  ASSERT_TRUE(test::eventually([&] {
    const std::string shown = t_.pane().capture();
    return shown.find("Stopped") == std::string::npos && shown.find("modes:") == std::string::npos;
  })) << t_.pane().capture();
  expect_screen_intact(lines_of(t_.pane().capture()));
  const std::string before = window_zero(t_.pane());
  t_.pane().keys("F1");
  EXPECT_TRUE(test::eventually([&] {
    const std::string now = window_zero(t_.pane());
    return now != before && now.find("Transfer Statistics From") != std::string::npos;
  })) << t_.pane().capture();
  EXPECT_EQ(t_.pane().capture().find("^[OP"), std::string::npos);
  t_.pane().keys("F3");
  ASSERT_TRUE(t_.service_ended());
  EXPECT_TRUE(t_.terminal_modes_restored());
}

// With /T0 the polls follow each other without a wait: every frame still
// goes out with the clock written whole and the cursor back on window 0's
// bottom row, where the next message goes.
TEST_F(ChildConsoleE2eTest, PollsWithoutAWaitLeaveTheCursorInWindowZero) {
  ASSERT_TRUE(t_.start("/T0"));
  const std::pair<int, int> text_row{2, 22};
  ASSERT_TRUE(test::eventually([&] { return t_.pane().cursor() == text_row; })) << t_.pane().cursor().second;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(t_.pane().cursor(), text_row);
    std::this_thread::sleep_for(100ms);
  }
  t_.pane().keys("F3");
  EXPECT_TRUE(t_.service_ended());
}

// A child that ignores SIGTERM, SIGINT and SIGHUP and never ends: F3, and
// a stop signal, still end the service once the grace is over, the
// child's processes with it, and the terminal is as the shell left it.
TEST_F(ChildConsoleE2eTest, AChildThatNeverEndsCannotKeepTheServiceRunning) {
  for (bool key : {true, false}) {
    SCOPED_TRACE(key ? "F3" : "SIGTERM");
    test::ServicePane t;
    test::write_file(t.path("SRC.ZIP"), "zip");
    test::write_file(t.path("forever.sh"),
                     "trap '' TERM INT HUP\necho $$ >forever.pid\necho forever started\n"
                     "while :; do sleep 1; done\n");
    ASSERT_TRUE(t.start());
    t.request("05", copy_of("SRC.ZIP", "ONE.ZIP"), "sh W:\\forever.sh", "never ends");
    ASSERT_TRUE(t.pane().wait_for("forever started"));
    std::string child = test::read_file(t.path("forever.pid"));
    child = child.substr(0, child.find('\n'));
    ASSERT_FALSE(child.empty());
    const auto start = std::chrono::steady_clock::now();
    if (key) {
      t.pane().keys("F3");
    } else {
      ASSERT_TRUE(t.terminate_service());
    }
    ASSERT_TRUE(t.service_ended());
    // The grace is 3 s; this bound only says the end did not wait for the
    // child.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    EXPECT_TRUE(test::eventually([&] { return !test::exists("/proc/" + child); }, 10s)) << child;
    EXPECT_TRUE(t.terminal_modes_restored());
  }
}

}  // namespace
