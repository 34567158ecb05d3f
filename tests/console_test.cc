// Where console-mode text goes: a terminal or a journal.
#include "screen/console.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// A request's note and the board's names are code page 437: a terminal and
// a journal both take UTF-8, so the upper half goes out as its glyphs.
TEST(ConsoleTest, CodePage437TextGoesOutAsUtf8) {
  struct Case {
    bool terminal;
    std::string shown;
  };
  for (const Case& c : {Case{true, "-- Caf\xC3\xA9 \xC2\xA3" "5 \xE2\x96\x91\xE2\x95\x90\r\n"},
                        Case{false, "-- Caf\xC3\xA9 \xC2\xA3" "5 \xE2\x96\x91\xE2\x95\x90\n"}}) {
    zymlan::screen::StringConsole console(c.terminal);
    console.write("-- Caf\x82 \x9C" "5 \xB0\xCD\r\n");
    EXPECT_EQ(console.text(), c.shown) << (c.terminal ? "terminal" : "journal");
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
