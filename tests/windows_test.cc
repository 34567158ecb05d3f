// The full-screen display, read back from display memory.
#include <gtest/gtest.h>

#include <string>

#include "dos/machine.h"
#include "screen/screen.h"

namespace {

constexpr uint8_t kHeading = 0x47;
constexpr uint8_t kFrame = 0x0E;
constexpr uint8_t kActivityText = 0x17;
constexpr uint8_t kHistoryText = 0x03;
constexpr uint8_t kActiveTitle = 0x47;
constexpr uint8_t kInactiveTitle = 0x04;

dos::MachineOptions with_rows(int rows) {
  dos::MachineOptions options;
  options.video.rows = rows;
  return options;
}

struct FullScreen {
  explicit FullScreen(dos::MachineOptions options = {})
      : machine(std::move(options)), screen(machine, console, [] { return int64_t{0}; }) {
    screen.init("ZYMLAN", "ZYMLAN v1.00");
  }
  void start() { screen.start(true); }

  uint16_t segment() { return machine.video().display_segment(); }
  uint8_t character(int column, int row) {
    return machine.arena().memory.read8(segment(), static_cast<uint16_t>((row * 80 + column) * 2));
  }
  uint8_t attribute(int column, int row) {
    return machine.arena().memory.read8(segment(), static_cast<uint16_t>((row * 80 + column) * 2 + 1));
  }
  // Columns `first` to `last` of a row as text.
  std::string text(int row, int first = 0, int last = 79) {
    std::string out;
    for (int column = first; column <= last; ++column) out += static_cast<char>(character(column, row));
    return out;
  }
  // True when every cell of the run has this attribute.
  bool all_in(uint8_t attr, int row, int first, int last) {
    for (int column = first; column <= last; ++column) {
      if (attribute(column, row) != attr) return false;
    }
    return true;
  }
  void fill_row(int row, char c) {
    for (int column = 0; column < 80; ++column) {
      machine.arena().memory.write8(segment(), static_cast<uint16_t>((row * 80 + column) * 2), static_cast<uint8_t>(c));
    }
  }
  std::pair<int, int> cursor() {
    dos::Registers regs;
    regs.ax = 0x0300;
    machine.interrupt(0x10, regs);
    return {regs.dl(), regs.dh()};
  }
  dos::FarPtr console_vector() { return machine.arena().interrupts.get_vector(0x29); }
  void child_writes(std::string_view bytes) {
    for (char c : bytes) {
      dos::Registers regs;
      regs.set_al(static_cast<uint8_t>(c));
      machine.interrupt(0x29, regs);
    }
  }

  dos::Machine machine;
  zymlan::screen::StringConsole console{true};
  zymlan::screen::Screen screen;
};

std::string frame_row(uint8_t left, uint8_t right) {
  return std::string(1, static_cast<char>(left)) + std::string(78, '\xCD') + static_cast<char>(right);
}
const std::string kTopFrame = frame_row(0xD5, 0xB8);
const std::string kBottomFrame = frame_row(0xD4, 0xBE);
const std::string kBlankRow(80, ' ');

TEST(FullScreenTest, LayoutFollowsTheScreensHeight) {
  struct Case {
    int rows;
    int history_bottom;
    int activity_top;
    int activity_bottom;
    int below;        // the first row under window 0
    char below_shows; // what it holds after start (filled with 'x' before)
  };
  const Case cases[] = {
      {25, 6, 7, 23, 24, ' '},  {30, 6, 7, 23, 24, ' '},  {35, 16, 17, 33, 34, 'x'},
      {43, 16, 17, 41, 42, 'x'}, {50, 16, 17, 48, 49, 'x'}, {60, 16, 17, 58, 59, 'x'},
      {0, 6, 7, 23, 24, 'x'},  // a BIOS that leaves the byte at 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    FullScreen f(with_rows(c.rows == 0 ? 25 : c.rows));
    if (c.rows == 0) f.machine.arena().memory.write8(0x40, 0x84, 0);
    f.fill_row(c.below, 'x');
    f.start();
    EXPECT_EQ(f.text(1, 0, 1), "\xD5\xCD");
    EXPECT_EQ(f.text(1, 18, 79), std::string(61, '\xCD') + "\xB8");
    EXPECT_EQ(f.text(2), "\xB3" + std::string(78, ' ') + "\xB3");
    EXPECT_EQ(f.text(c.history_bottom), kBottomFrame);
    EXPECT_EQ(f.text(c.activity_top, 0, 1), "\xD5\xCD");
    EXPECT_EQ(f.text(c.activity_top, 20, 79), std::string(59, '\xCD') + "\xB8");
    EXPECT_EQ(f.text(c.activity_bottom - 1), "\xB3" + std::string(78, ' ') + "\xB3");
    EXPECT_EQ(f.text(c.activity_bottom), kBottomFrame);
    EXPECT_EQ(f.text(c.below), std::string(80, c.below_shows));
    EXPECT_TRUE(f.all_in(kFrame, c.activity_bottom, 0, 79));
    // The BIOS of such a machine scrolls no further than its rows byte says.
    if (c.rows == 0) continue;
    EXPECT_TRUE(f.all_in(kActivityText, c.activity_bottom - 1, 1, 78));
    EXPECT_TRUE(f.all_in(kHistoryText, c.history_bottom - 1, 1, 78));

    // The first message scrolls window 0 and stands on its last interior row.
    f.screen.printf(1, 0, "Allocated %u bytes for copy.\r", 65280u);
    EXPECT_EQ(f.text(c.activity_bottom - 2, 0, 32), "\xB3 Allocated 65280 bytes for copy.");
    EXPECT_EQ(f.cursor(), std::make_pair(2, c.activity_bottom - 1));
  }
}

TEST(FullScreenTest, HeadingRowAndClock) {
  FullScreen f;
  f.start();
  EXPECT_EQ(f.text(0), " ZYMLAN" + std::string(60, ' ') + "ZYMLAN v1.00 ");
  EXPECT_TRUE(f.all_in(kHeading, 0, 0, 79));
  EXPECT_EQ(f.text(0, 67, 78), "ZYMLAN v1.00");

  f.screen.show_clock("09:05:07");
  EXPECT_EQ(f.text(0, 0, 9), " 09:05:07 ");
  EXPECT_EQ(f.text(0, 67, 79), "ZYMLAN v1.00 ");
  EXPECT_TRUE(f.all_in(kHeading, 0, 0, 79));
  EXPECT_EQ(f.cursor(), std::make_pair(2, 22));
}

TEST(FullScreenTest, TitlesHighlightedAfterARedrawAndOnlyWindowZerosAfterAHistoryLine) {
  FullScreen f;
  f.start();
  auto titles = [&f] {
    EXPECT_EQ(f.text(1, 2, 17), " Recent History ");
    EXPECT_EQ(f.text(7, 2, 19), " Current Activity ");
    EXPECT_TRUE(f.all_in(kFrame, 1, 18, 79));
    EXPECT_TRUE(f.all_in(kFrame, 7, 20, 79));
    return std::make_pair(f.attribute(2, 1), f.attribute(2, 7));
  };
  EXPECT_EQ(titles(), std::make_pair(kActiveTitle, kActiveTitle));
  EXPECT_TRUE(f.all_in(kActiveTitle, 1, 2, 17));
  EXPECT_TRUE(f.all_in(kActiveTitle, 7, 2, 19));

  f.screen.history_line("%s", "05 12/22/26 09:05:07 STATS");
  EXPECT_EQ(titles(), std::make_pair(kInactiveTitle, kActiveTitle));
  EXPECT_TRUE(f.all_in(kInactiveTitle, 1, 2, 17));
  EXPECT_EQ(f.cursor(), std::make_pair(2, 22));

  f.screen.printf(1, 0, "\rkept across the redraw");
  f.screen.redraw();
  EXPECT_EQ(titles(), std::make_pair(kActiveTitle, kActiveTitle));
  EXPECT_EQ(f.text(22, 2, 23), "kept across the redraw");
  EXPECT_EQ(f.text(5, 2, 27), "05 12/22/26 09:05:07 STATS");
}

TEST(FullScreenTest, WindowWriterWrapsAndScrollsTheInterior) {
  const std::string eighty = std::string(76, 'a') + "bcde";
  struct Case {
    std::string message;
    std::string row21;  // columns 0 to 79 after the message
    std::string row22;
  };
  const Case cases[] = {
      {"\r" + eighty, "\xB3 " + std::string(76, 'a') + " \xB3", "\xB3 bcde" + std::string(73, ' ') + "\xB3"},
      {"\r\rA", "\xB3" + std::string(78, ' ') + "\xB3", "\xB3 A" + std::string(76, ' ') + "\xB3"},
      {"\rone\rtwo", "\xB3 one" + std::string(74, ' ') + "\xB3", "\xB3 two" + std::string(74, ' ') + "\xB3"},
  };
  for (const Case& c : cases) {
    FullScreen f;
    f.start();
    f.screen.printf(1, 0, "\rbefore");
    EXPECT_EQ(f.screen.printf(1, 0, "%s", c.message.c_str()), static_cast<int>(c.message.size()));
    EXPECT_EQ(f.text(21), c.row21) << c.message;
    EXPECT_EQ(f.text(22), c.row22) << c.message;
    EXPECT_TRUE(f.all_in(kActivityText, 22, 1, 78));
    EXPECT_EQ(f.text(23), kBottomFrame);
  }
}

TEST(FullScreenTest, HistoryLinesAreCutWithATriangle) {
  struct Case {
    size_t length;
    std::string shown;  // columns 2 to 78 of the history window's text row
  };
  const Case cases[] = {
      {100, std::string(75, 'h') + "\x10 "},
      {75, std::string(75, 'h') + "\x10 "},
      {74, std::string(74, 'h') + "   "},
  };
  for (const Case& c : cases) {
    FullScreen f;
    f.start();
    f.screen.history_line("%s", std::string(c.length, 'h').c_str());
    EXPECT_EQ(f.text(5, 2, 78), c.shown) << c.length;
    EXPECT_EQ(f.text(4), "\xB3" + std::string(78, ' ') + "\xB3") << c.length;
    EXPECT_EQ(f.text(6), kBottomFrame);
  }
}

TEST(FullScreenTest, ProgressLineIsRewrittenInPlace) {
  FullScreen f;
  f.start();
  f.screen.printf(1, 0, "\r");
  f.screen.rewind_line();
  f.screen.printf(1, 0, "%lu bytes  %lu cps", 65280ul, 65280ul);
  f.screen.rewind_line();
  f.screen.printf(1, 0, "%lu bytes  %lu cps", 9ul, 9ul);
  EXPECT_EQ(f.text(22, 0, 25), "\xB3 9 bytes  9 cps5280 cps  ");
  EXPECT_EQ(f.text(21), "\xB3" + std::string(78, ' ') + "\xB3");
}

TEST(FullScreenTest, ChildOutputStaysInsideWindowZero) {
  struct Case {
    std::string bytes;
    std::string row21;  // columns 0 to 79
    std::string row22;
  };
  const std::string eighty = std::string(75, 'c') + "defgh";
  const Case cases[] = {
      {"A\r\nB", "\xB3 A" + std::string(76, ' ') + "\xB3", "\xB3 B" + std::string(76, ' ') + "\xB3"},
      {eighty, "\xB3 " + std::string(75, 'c') + "  \xB3", "\xB3 defgh" + std::string(72, ' ') + "\xB3"},
      {"10%\r20%\r30%", "\xB3" + std::string(78, ' ') + "\xB3",
       "\xB3 10%20%30%" + std::string(68, ' ') + "\xB3"},
      // Tabs stop every 8 columns of the rectangle, at least one blank on;
      // one that meets its right column goes on at the start of a new row.
      {"a\tb", "\xB3" + std::string(78, ' ') + "\xB3", "\xB3 a" + std::string(7, ' ') + "b" + std::string(68, ' ') + "\xB3"},
      {"12345678\tX", "\xB3" + std::string(78, ' ') + "\xB3",
       "\xB3 12345678" + std::string(8, ' ') + "X" + std::string(60, ' ') + "\xB3"},
      {std::string(74, 't') + "\tx", "\xB3 " + std::string(74, 't') + "   \xB3", "\xB3 x" + std::string(76, ' ') + "\xB3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    FullScreen f;
    f.start();
    f.screen.history_line("%s", "05 history");
    f.screen.printf(1, 0, "\r");
    const std::string heading = f.text(0);
    const std::string history = f.text(5);
    const dos::FarPtr before = f.console_vector();

    f.screen.child_begin();
    EXPECT_NE(f.console_vector(), before);
    f.child_writes(c.bytes);
    EXPECT_EQ(f.text(21), c.row21);
    EXPECT_EQ(f.text(22), c.row22);
    EXPECT_TRUE(f.all_in(kActivityText, 22, 1, 78));
    f.screen.child_end();

    EXPECT_EQ(f.console_vector(), before);
    EXPECT_EQ(f.text(0), heading);
    EXPECT_EQ(f.text(5), history);
    EXPECT_EQ(f.text(7, 2, 19), " Current Activity ");
    EXPECT_EQ(f.text(22), c.row22);
    EXPECT_EQ(f.text(23), kBottomFrame);
  }
}

TEST(FullScreenTest, StopLeavesTheStandardCursorOnWindowZerosCorner) {
  struct Case {
    int rows;
    uint8_t mode;
    int bottom;
    uint16_t shape;  // start line high, end line low
  };
  const Case cases[] = {{25, 3, 23, 0x0607}, {43, 3, 41, 0x0607}, {25, 7, 23, 0x0B0C}};
  for (const Case& c : cases) {
    dos::MachineOptions options = with_rows(c.rows);
    options.video.mode = c.mode;
    FullScreen f(std::move(options));
    f.start();
    f.screen.printf(1, 0, "\rlast words");
    f.screen.stop();
    EXPECT_EQ(f.cursor(), std::make_pair(0, c.bottom));
    EXPECT_EQ(f.machine.arena().memory.read16(0x40, 0x60), c.shape);
    EXPECT_EQ(f.text(c.bottom - 1, 0, 11), "\xB3 last words");
  }
}

TEST(FullScreenTest, DisplayMemoryFollowsTheVideoModeOrAMultitasker) {
  struct Case {
    uint8_t mode;
    std::optional<uint16_t> multitasker;
    uint16_t segment;
  };
  for (const Case& c : {Case{3, {}, 0xB800}, Case{7, {}, 0xB000}, Case{3, 0x9000, 0x9000}}) {
    dos::MachineOptions options;
    options.video.mode = c.mode;
    options.video.multitasker_buffer = c.multitasker;
    dos::Machine machine(std::move(options));
    zymlan::screen::Video video(machine);
    video.display_detect();
    EXPECT_EQ(video.display_segment(), c.segment);
    video.cursor_set(79, 3);
    video.text_attribute_set(0x1E);
    video.cell_put('Z');
    EXPECT_EQ(machine.arena().memory.read16(c.segment, (3 * 80 + 79) * 2), 0x1E5A);
    EXPECT_EQ(video.cursor_column(), 80);  // no wrap
    EXPECT_EQ(video.cursor_row(), 3);
  }
}

TEST(FullScreenTest, ScreenRowsIsTheBiosByteAsASignedNumberPlusOne) {
  dos::Machine machine{dos::MachineOptions{}};
  zymlan::screen::Video video(machine);
  for (auto [byte, rows] : {std::pair{24, 25}, {0, 1}, {42, 43}, {200, -55}}) {
    machine.arena().memory.write8(0x40, 0x84, static_cast<uint8_t>(byte));
    EXPECT_EQ(video.screen_rows(), rows) << byte;
  }
}

}  // namespace
