// Console mode of the message output interface.
#include "screen/screen.h"

#include <gtest/gtest.h>

#include "dos/machine.h"
#include "screen/console.h"

namespace {

struct ScreenTest : ::testing::Test {
  explicit ScreenTest(bool terminal = true)
      : console(terminal), screen(machine, console, [this] { return now_ms; }) {
    screen.init("ZYMLAN", "ZYMLAN v1.00");
    screen.start(false);
  }
  int64_t now_ms = 0;
  dos::Machine machine{dos::MachineOptions{}};
  zymlan::screen::StringConsole console;
  zymlan::screen::Screen screen;
};

TEST_F(ScreenTest, WindowZeroGoesOutWithCrLfLineBreaks) {
  EXPECT_EQ(screen.printf(1, 0, "\r\rWaiting for files: %s", "R:\\Lan*.Req"), 32);
  EXPECT_EQ(console.text(), "\r\n\r\nWaiting for files: R:\\Lan*.Req");
  console.text().clear();
  EXPECT_EQ(screen.printf(1, 2, "history %d", 1), 0);
  EXPECT_EQ(screen.printf(1, 0, "%s", ""), 0);
  screen.history_line("%s", "x");
  screen.redraw();
  screen.child_begin();
  screen.child_end();
  screen.stop();
  EXPECT_EQ(console.text(), "");
  screen.printf(1, 0, "a\nb\r");
  EXPECT_EQ(console.text(), "a\nb\r\n");  // a line feed is an ordinary character
}

TEST_F(ScreenTest, ClockAndProgressRewriteTheirLine) {
  screen.show_clock("09:05:07");
  screen.show_clock("09:05:07");  // the same second: the terminal shows it already
  screen.show_clock("09:05:08");
  EXPECT_EQ(console.text(), "\r09:05:07\r\r09:05:08\r");
  console.text().clear();
  screen.printf(1, 0, "\rdeleting R:\\LAN05.ACK\r");
  screen.show_clock("09:05:08");  // written over by the message, so shown again
  EXPECT_EQ(console.text(), "\r\ndeleting R:\\LAN05.ACK\r\n\r09:05:08\r");
  console.text().clear();
  screen.rewind_line();
  screen.printf(1, 0, "%lu bytes  %lu cps", 65280ul, 65280ul);
  screen.rewind_line();
  screen.printf(1, 0, "%lu bytes  %lu cps", 9ul, 9ul);
  EXPECT_EQ(console.text(), "\r  65280 bytes  65280 cps\r  9 bytes  9 cps");
}

TEST_F(ScreenTest, LongMessagesAreCutKeepingTheirClosingLineBreak) {
  const std::string x300(300, 'x');
  struct Case {
    const char* format;
    std::string shown;
  };
  const Case cases[] = {
      {"%s", std::string(256, 'x')},
      {"%s\r", std::string(255, 'x') + "\r\n"},
      {"\r%s\r", "\r\n" + std::string(254, 'x') + "\r\n"},
      {"%.255s\r", std::string(255, 'x') + "\r\n"},  // fits: nothing cut
  };
  for (const Case& c : cases) {
    console.text().clear();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    EXPECT_LE(screen.printf(1, 0, c.format, x300.c_str()), 256) << c.format;
#pragma GCC diagnostic pop
    EXPECT_EQ(console.text(), c.shown) << c.format;
  }
}

struct PipeScreenTest : ScreenTest {
  PipeScreenTest() : ScreenTest(false) {}
};

TEST_F(PipeScreenTest, ProgressIsShownAtMostOnceASecondWithTheFinalFigures) {
  for (int block = 1; block <= 30; ++block) {
    now_ms = block * 100;  // ten blocks a second
    screen.rewind_line();
    screen.printf(1, 0, "%d bytes  0 cps", block);
  }
  screen.rewind_line();
  screen.printf(1, 0, "  transfer seconds........ %d\r", 3);
  EXPECT_EQ(console.text(),
            "  1 bytes  0 cps\n  11 bytes  0 cps\n  21 bytes  0 cps\n  30 bytes  0 cps\n"
            "    transfer seconds........ 3\n");
}

// A journal takes a line only once it ends: the status line that a request
// leaves open is ended when the service goes idle, and lines of blanks only
// (the screen's spacing) are left out.
TEST_F(PipeScreenTest, LinesAreWholeWhenWrittenWithoutBlankOnesAndNoClock) {
  screen.printf(1, 0, "\r\rWaiting for files: %s", "R:\\Lan*.Req");
  EXPECT_EQ(console.text(), "Waiting for files: R:\\Lan*.Req");
  screen.show_clock("09:05:07");
  EXPECT_EQ(console.text(), "Waiting for files: R:\\Lan*.Req\n");
  screen.show_clock("09:05:08");
  screen.printf(1, 0, "\r\r  \r  drive  files\r  \r");
  screen.printf(1, 0, "\r09:05:08 [F1=stats; F3=exit]");
  screen.show_clock("09:05:09");
  screen.printf(1, 0, "\ra\nb\r\t\r");
  EXPECT_EQ(console.text(), "Waiting for files: R:\\Lan*.Req\n  drive  files\n09:05:08 [F1=stats; F3=exit]\na\nb\n");
}

// On the journal every line that a warning or an error begins carries the
// journal's priority; elsewhere, and on a terminal, no prefix is written.
TEST(ConsoleTest, WarningsAndErrorsCarryTheJournalsPriority) {
  using zymlan::screen::Priority;
  struct Case {
    bool terminal, journal;
    std::string text, errors;
  };
  for (const Case& c : {Case{false, true, "<3>  cannot save, because\n<3>of this\n<4>bad map\nplain\n",
                             "<3>zymlan: refused\n"},
                        Case{false, false, "  cannot save, because\nof this\nbad map\nplain\n", "zymlan: refused\n"},
                        Case{true, true, "\r\n  cannot save, because\r\nof this\r\nbad map\r\nplain\r\n",
                             "<3>zymlan: refused\n"}}) {
    zymlan::screen::StringConsole console(c.terminal, c.journal);
    console.write_message("\r\n  cannot save, because\r\nof this\r\n", Priority::error);
    console.write_message("bad ", Priority::warning);
    console.write_message("map\r\n", Priority::error);  // goes on with the line begun
    console.write_message("plain\r\n");
    console.write_error("zymlan: refused");
    EXPECT_EQ(console.text(), c.text) << c.terminal << c.journal;
    EXPECT_EQ(console.errors(), c.errors) << c.terminal << c.journal;
  }
}

}  // namespace
