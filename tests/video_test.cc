#include "dos/bios/video.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/machine.h"

namespace {

using dos::Registers;

constexpr uint16_t kDisplay = dos::kColorDisplaySegment;

class VideoTest : public ::testing::Test {
 protected:
  explicit VideoTest(dos::bios::VideoOptions video = {}) {
    dos::MachineOptions options;
    options.video = std::move(video);
    machine_ = std::make_unique<dos::Machine>(std::move(options));
  }

  dos::Memory& memory() { return machine_->arena().memory; }

  Registers bios(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    EXPECT_TRUE(machine_->interrupt(0x10, regs));
    return regs;
  }
  void set_cursor(int column, int row) { bios(0x0200, 0, 0, static_cast<uint16_t>(row << 8 | column)); }
  void teletype(std::string_view text) {
    for (char c : text) bios(static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c)));
  }

  // The characters of one row, from column `from`, `count` long.
  std::string row_text(int row, int from = 0, int count = 80, uint16_t segment = kDisplay) {
    std::string out;
    for (int column = from; column < from + count; ++column)
      out += static_cast<char>(memory().read8(segment, static_cast<uint16_t>((row * 80 + column) * 2)));
    return out;
  }
  uint8_t attribute(int column, int row) {
    return memory().read8(kDisplay, static_cast<uint16_t>((row * 80 + column) * 2 + 1));
  }
  void fill_rows(int rows) {
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < 80; ++column)
        memory().write16(kDisplay, static_cast<uint16_t>((row * 80 + column) * 2),
                         static_cast<uint16_t>(('A' + row % 26) | 0x1E00));
  }
  // What the multitasker query answers in AL, and the segment function FEh
  // gives for the colour display.
  std::pair<int, uint16_t> ask_multitasker() {
    Registers query;
    query.ax = 0x2B01;
    query.cx = query.dx = 0x514D;
    machine_->interrupt(0x21, query);
    Registers buffer;
    buffer.ax = 0xFE00;
    buffer.es = kDisplay;
    machine_->interrupt(0x10, buffer);
    return {query.al(), buffer.es};
  }
  std::pair<int, int> cursor() {
    Registers regs = bios(0x0300);
    return {regs.dl(), regs.dh()};
  }

  std::unique_ptr<dos::Machine> machine_;
};

TEST_F(VideoTest, StartsAsAColourTextScreenOf25RowsOfBlanks) {
  EXPECT_EQ(memory().read8(dos::kBiosDataSegment, dos::kBiosVideoModeOffset), 3);
  EXPECT_EQ(memory().read16(dos::kBiosDataSegment, dos::kBiosColumnsOffset), 80);
  EXPECT_EQ(memory().read8(dos::kBiosDataSegment, dos::kBiosRowsOffset), 24);
  const Registers mode = bios(0x0F00);
  EXPECT_EQ(mode.al(), 3);
  EXPECT_EQ(mode.ah(), 80);
  EXPECT_EQ(mode.bh(), 0);
  EXPECT_EQ(row_text(24), std::string(80, ' '));
  EXPECT_EQ(attribute(79, 24), 0x07);
}

TEST_F(VideoTest, CursorPositionAndTypeAreKeptInTheBiosDataArea) {
  set_cursor(79, 24);
  bios(0x0100, 0, 0x2000);  // hidden
  EXPECT_EQ(memory().read16(dos::kBiosDataSegment, dos::kBiosCursorOffset), 0x184F);
  EXPECT_EQ(memory().read16(dos::kBiosDataSegment, dos::kBiosCursorTypeOffset), 0x2000);
  Registers read = bios(0x0300);
  EXPECT_EQ(read.dx, 0x184F);
  EXPECT_EQ(read.cx, 0x2000);
  EXPECT_FALSE(machine_->video().cursor().visible);
  bios(0x0100, 0, 0x0607);
  EXPECT_TRUE(machine_->video().cursor().visible);
  // Another page's cursor is not page 0's.
  bios(0x0200, 0x0100, 0, 0x0505);
  EXPECT_EQ(cursor(), std::make_pair(79, 24));
}

TEST_F(VideoTest, ScrollUpMovesTheRectangleAndBlanksWhatItUncovers) {
  struct Case {
    int lines;
    std::string row2, row3, row4;  // columns 9 to 12 of rows 2 to 4
  };
  const Case cases[] = {
      {0, "C  C", "D  D", "EEEE"},  // blanks the whole rectangle (columns 10, 11)
      {1, "CDDC", "D  D", "EEEE"},
      {3, "C  C", "D  D", "EEEE"},  // more than its height: all blank
  };
  for (const Case& c : cases) {
    fill_rows(25);
    // Rows 2 and 3, columns 10 and 11; attribute 17h.
    bios(static_cast<uint16_t>(0x0600 | c.lines), 0x1700, 0x020A, 0x030B);
    std::string got = row_text(2, 9, 4) + "," + row_text(3, 9, 4) + "," + row_text(4, 9, 4);
    EXPECT_EQ(got, c.row2 + "," + c.row3 + "," + c.row4) << c.lines;
    EXPECT_EQ(attribute(11, 3), 0x17) << c.lines;
    EXPECT_EQ(attribute(12, 3), 0x1E) << c.lines;
  }
}

TEST_F(VideoTest, TeletypeWritesKeepingAttributesAndActsOnControls) {
  fill_rows(25);
  set_cursor(0, 0);
  teletype("ab\bX\rY");
  EXPECT_EQ(row_text(0, 0, 3), "YXA");
  EXPECT_EQ(attribute(0, 0), 0x1E);
  teletype("\n");
  EXPECT_EQ(cursor(), std::make_pair(1, 1));  // line feed keeps the column
  set_cursor(0, 1);
  teletype("\b");
  EXPECT_EQ(cursor(), std::make_pair(0, 1));  // nothing left of column 0
  // BEL stores nothing and does not move.
  teletype("\a");
  EXPECT_EQ(cursor(), std::make_pair(0, 1));
  EXPECT_EQ(row_text(1, 0, 1), "B");
  // Column 79 wraps to the next row.
  set_cursor(79, 2);
  teletype("12");
  EXPECT_EQ(row_text(2, 79, 1), "1");
  EXPECT_EQ(row_text(3, 0, 1), "2");
  EXPECT_EQ(cursor(), std::make_pair(1, 3));
}

TEST_F(VideoTest, TeletypeScrollsTheWholeScreenBelowTheLastRow) {
  for (const std::string_view end : {std::string_view("\n"), std::string_view("z")}) {
    fill_rows(25);
    set_cursor(79, 24);
    teletype(end);
    EXPECT_EQ(row_text(0, 0, 1), "B") << end;
    EXPECT_EQ(row_text(23, 0, 1), "Y") << end;
    EXPECT_EQ(row_text(24), std::string(80, ' ')) << end;
    EXPECT_EQ(attribute(0, 24), 0x1E) << end;  // the attribute under the cursor
    EXPECT_EQ(cursor(), std::make_pair(end == "\n" ? 79 : 0, 24)) << end;
  }
}

TEST_F(VideoTest, InterruptTwentyNineWritesThroughTheTeletype) {
  set_cursor(5, 3);
  for (char c : std::string("hi\r\n!")) {
    Registers regs;
    regs.set_al(static_cast<uint8_t>(c));
    EXPECT_TRUE(machine_->interrupt(0x29, regs));
  }
  EXPECT_EQ(row_text(3, 5, 2), "hi");
  EXPECT_EQ(row_text(4, 0, 1), "!");
}

TEST_F(VideoTest, PlainDosHasNoMultitaskerAndFunctionFeLeavesTheBuffer) {
  EXPECT_EQ(ask_multitasker(), std::make_pair(0xFF, kDisplay));
}

TEST_F(VideoTest, VectorsAreReadAndSetThroughDos) {
  Registers get;
  get.ax = 0x3529;
  machine_->interrupt(0x21, get);
  const dos::FarPtr old{get.es, get.bx};
  EXPECT_EQ(old, machine_->arena().interrupts.get_vector(0x29));
  std::string seen;
  const dos::FarPtr ours = machine_->arena().interrupts.install_handler(
      [&seen](Registers& regs) { seen += static_cast<char>(regs.al()); });
  Registers set;
  set.ax = 0x2529;
  set.ds = ours.segment;
  set.dx = ours.offset;
  machine_->interrupt(0x21, set);
  Registers out;
  out.set_al('q');
  machine_->interrupt(0x29, out);
  EXPECT_EQ(seen, "q");
}

struct MonoVideoTest : VideoTest {
  MonoVideoTest() : VideoTest(dos::bios::VideoOptions{.mode = 7, .rows = 43, .multitasker_buffer = {}, .terminal_fd = -1, .term = {}}) {}
};

TEST_F(MonoVideoTest, ModeSevenKeepsItsDisplayAtB000AndTheRowsByte) {
  EXPECT_EQ(bios(0x0F00).al(), 7);
  EXPECT_EQ(machine_->video().display_segment(), dos::kMonoDisplaySegment);
  EXPECT_EQ(memory().read8(dos::kBiosDataSegment, dos::kBiosRowsOffset), 42);
  set_cursor(0, 42);
  teletype("M");
  EXPECT_EQ(row_text(42, 0, 1, dos::kMonoDisplaySegment), "M");
  EXPECT_EQ(row_text(42, 0, 1, kDisplay), std::string(1, '\0'));
}

struct MultitaskerVideoTest : VideoTest {
  MultitaskerVideoTest() : VideoTest(dos::bios::VideoOptions{.mode = 3, .rows = 25, .multitasker_buffer = 0x9000, .terminal_fd = -1, .term = {}}) {}
};

TEST_F(MultitaskerVideoTest, AMultitaskerAnswersAndGivesItsBuffer) {
  EXPECT_EQ(ask_multitasker(), std::make_pair(0x00, uint16_t{0x9000}));
}

TEST(VideoRowsTest, RowsByteIsRowsLessOneAndCapped) {
  struct Case {
    int rows;
    uint8_t byte;
  };
  for (const Case c : {Case{25, 24}, Case{60, 59}, Case{200, 199}, Case{300, 255}, Case{0, 0}}) {
    dos::MachineOptions options;
    options.video.rows = c.rows;
    dos::Machine machine(std::move(options));
    EXPECT_EQ(machine.arena().memory.read8(dos::kBiosDataSegment, dos::kBiosRowsOffset), c.byte) << c.rows;
  }
}

}  // namespace
