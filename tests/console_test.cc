// Where console-mode text goes: a terminal or a journal.
#include "screen/console.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// A request's note and the board's names are code page 437: a terminal and
// a journal both take UTF-8, so the upper half goes out as its glyphs, and
// so do the control bytes, which never drive the terminal (no title set, no
// colour, no bell): only the line ends and the tab stay what they are.
TEST(ConsoleTest, CodePage437TextGoesOutAsUtf8) {
  const std::string upper_half = "-- Caf\xC3\xA9 \xC2\xA3" "5 \xE2\x96\x91\xE2\x95\x90";
  const std::string controls = "\xE2\x86\x90]0;PWNED\xE2\x80\xA2\xE2\x86\x90[31m\t\xE2\x97\x98\xE2\x8C\x82 ";
  struct Case {
    bool terminal;
    std::string written;
    std::string shown;
  };
  const Case cases[] = {
      {true, "-- Caf\x82 \x9C" "5 \xB0\xCD\r\n", upper_half + "\r\n"},
      {false, "-- Caf\x82 \x9C" "5 \xB0\xCD\r\n", upper_half + "\n"},
      {true, "\x1B]0;PWNED\x07\x1B[31m\t\b\x7F\0\r\n"s, controls + "\r\n"},
      {false, "\x1B]0;PWNED\x07\x1B[31m\t\b\x7F\0\r\n"s, controls + "\n"},
  };
  for (const Case& c : cases) {
    zymlan::screen::StringConsole console(c.terminal);
    console.write(c.written);
    EXPECT_EQ(console.text(), c.shown) << (c.terminal ? "terminal" : "journal");
  }
}

// A program's line that begins as a journal prefix would is text to the
// journal: it gets the plain prefix before it. Elsewhere it stays as it is.
TEST(ConsoleTest, OutsideTextSetsNoJournalPriority) {
  struct Case {
    bool journal;
    std::string written;
    std::string shown;
  };
  const Case cases[] = {
      {true, "<3>not an error\r\n", "<6><3>not an error\n"},
      {true, "  <3>indented\r\n", "  <3>indented\n"},
      {true, "plain\r\n", "plain\n"},
      {false, "<3>into a file\r\n", "<3>into a file\n"},
  };
  for (const Case& c : cases) {
    zymlan::screen::StringConsole console(false, c.journal);
    console.write_message(c.written);
    EXPECT_EQ(console.text(), c.shown) << c.written;
  }
}

// At the end of a console run on a terminal the line the clock left open
// is ended, so the shell's prompt does not write over the status line.
TEST(ConsoleTest, EndLineClosesOnlyAnOpenLineOnATerminal) {
  struct Case {
    bool terminal;
    bool clock_last;
    std::string added;
  };
  for (const Case& c : {Case{true, true, "\r\n"}, Case{true, false, ""}, Case{false, true, ""}}) {
    zymlan::screen::StringConsole console(c.terminal);
    console.write("01:49:16 [F1=stats; F3=exit]\r\n");
    if (c.clock_last) console.show_clock("01:49:18");
    const std::string before = console.text();
    console.end_line();
    console.end_line();  // once is enough
    EXPECT_EQ(console.text(), before + c.added) << c.terminal << c.clock_last;
  }
}

}  // namespace
