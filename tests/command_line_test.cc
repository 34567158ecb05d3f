/*
 * Runs tables of arguments through the parsers and compares the results field by field.
 * parse_program_action decides what the program is to do and which arguments remain for it;
 * parse_command_line turns the service's own arguments into an interval, a screen mode, a
 * directory and a log path. read_int16 is checked separately for text that is signed, malformed or
 * too large.
 */
#include "service/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineTest, OptionsAndPositionalArguments) {
  struct Case {
    std::vector<std::string> args;
    int interval;
    bool full_screen;
    std::string dir, log;
  };
  // The interval is 1 without /T and is held between 1 and 60 when a number falls outside, so -5
  // gives 1 and 99 gives 60. A /T with no digits after it gives 0 instead. The last /T wins: -T30
  // then /T5 gives 5. A third positional argument is dropped.
  const Case cases[] = {
      {{"d:\\req"}, 1, true, "D:\\REQ", ""},
      {{"d:\\req", "/T-5"}, 1, true, "D:\\REQ", ""},
      {{"d:\\req", "/T99"}, 60, true, "D:\\REQ", ""},
      {{"d:\\req", "/T"}, 0, true, "D:\\REQ", ""},
      {{"d:\\req", "/Tabc"}, 0, true, "D:\\REQ", ""},
      {{"/t7", "d:\\req"}, 7, true, "D:\\REQ", ""},
      {{"-T30", "/T5", "d:\\req"}, 5, true, "D:\\REQ", ""},
      {{"d:\\req", "/VERBOSE", "/TIME"}, 0, false, "D:\\REQ", ""},
      {{"d:\\req", "c:\\zym.log", "third", "-v"}, 1, false, "D:\\REQ", "C:\\ZYM.LOG"},
      // Host paths that begin like /T or /V are paths.
      {{"/tmp/req", "/var/log/zym.log"}, 1, true, "/TMP/REQ", "/VAR/LOG/ZYM.LOG"},
      // A host name in UTF-8 becomes its code page 437 name (é is 82h).
      {{"/srv/r\u00e9q"}, 1, true, "/SRV/R\x82Q", ""},
  };
  for (const Case& c : cases) {
    zymlan::CommandLine cl = zymlan::parse_command_line(c.args);
    EXPECT_EQ(cl.poll_interval, c.interval) << c.args[0];
    EXPECT_EQ(cl.full_screen, c.full_screen) << c.args[0];
    EXPECT_EQ(cl.request_directory, c.dir) << c.args[0];
    EXPECT_EQ(cl.log_path, c.log) << c.args[0];
  }
  EXPECT_FALSE(zymlan::parse_command_line({"/V", "/T5"}).has_request_directory);
}

// GNU's long options come before anything else, wherever they stand; after
// a lone "--" every argument is the service's, so a directory may be named
// --HELP there.
TEST(CommandLineTest, LongOptionsAndWhatIsLeftForTheService) {
  using Kind = zymlan::ProgramAction::Kind;
  struct Case {
    std::vector<std::string> args;
    Kind kind;
    std::vector<std::string> left;
    std::string error;
  };
  // The first long option decides, so --bogus after --version is not refused. A refused action
  // leaves no arguments, only its error text.
  const Case cases[] = {
      {{"R:\\", "/V"}, Kind::serve, {"R:\\", "/V"}, ""},
      {{"R:\\", "--help", "/V"}, Kind::help, {}, ""},
      {{"--version", "--bogus"}, Kind::version, {}, ""},
      {{"--stats", "/var/lib/zymlan"}, Kind::stats, {"/var/lib/zymlan"}, ""},
      {{"--stats=R:\\"}, Kind::stats, {"R:\\"}, ""},
      {{"--stats"}, Kind::refused, {}, "option '--stats' requires an argument"},
      {{"--stats", "a", "b"}, Kind::refused, {}, "--stats takes one directory"},
      {{"--check", "R:\\", "R:\\LOG", "/T2"}, Kind::check, {"R:\\", "R:\\LOG", "/T2"}, ""},
      {{"R:\\", "--verbose"}, Kind::refused, {}, "unrecognized option '--verbose'"},
      {{"--", "--HELP", "-V"}, Kind::serve, {"--HELP", "-V"}, ""},
      {{"-V", "-T5", "R:\\"}, Kind::serve, {"-V", "-T5", "R:\\"}, ""},
  };
  for (const Case& c : cases) {
    const zymlan::ProgramAction action = zymlan::parse_program_action(c.args);
    EXPECT_EQ(action.kind, c.kind) << c.args[0];
    EXPECT_EQ(action.args, c.left) << c.args[0];
    EXPECT_EQ(action.error, c.error) << c.args[0];
  }
}

TEST(CommandLineTest, SixteenBitNumbers) {
  struct Case { const char* text; int value; };
  // Values wrap to a signed 16-bit number: 65537 - 65536 is 1, and 40000 - 65536 is -25536.
  // Reading stops at the first character that is no digit.
  for (const Case& c : {Case{"255", 255}, Case{"  -5", -5}, Case{"+7x", 7}, Case{"abc", 0}, Case{"", 0},
                        Case{"65537", 1}, Case{"40000", -25536}, Case{"256", 256}}) {
    EXPECT_EQ(zymlan::read_int16(c.text), c.value) << c.text;
  }
}

}  // namespace
