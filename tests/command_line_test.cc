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

TEST(CommandLineTest, SixteenBitNumbers) {
  struct Case { const char* text; int value; };
  for (const Case& c : {Case{"255", 255}, Case{"  -5", -5}, Case{"+7x", 7}, Case{"abc", 0}, Case{"", 0},
                        Case{"65537", 1}, Case{"40000", -25536}, Case{"256", 256}}) {
    EXPECT_EQ(zymlan::read_int16(c.text), c.value) << c.text;
  }
}

}  // namespace
