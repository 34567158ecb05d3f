#include "service/output_mode.h"

#include <gtest/gtest.h>

namespace {

TEST(OutputModeTest, FullScreenUnlessVOrSwappingOrNoTerminal) {
  struct Case {
    std::vector<std::string> args;
    uint16_t swap_setting;
    bool terminal;
    bool full_screen;
  };
  const Case cases[] = {
      {{"R:\\"}, 0, true, true},
      {{"R:\\", "/V"}, 0, true, false},
      {{"R:\\", "-verbose"}, 0, true, false},
      {{"R:\\"}, 0x0001, true, false},
      {{"R:\\"}, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zymlan::full_screen_mode(zymlan::parse_command_line(c.args), c.swap_setting, c.terminal), c.full_screen)
        << c.args.back() << " swap " << c.swap_setting << " terminal " << c.terminal;
  }
}

}  // namespace
