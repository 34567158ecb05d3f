#include "dos/bios/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/cp437.h"
#include "dos/machine.h"
#include "tests/support/host_conditions.h"

namespace {

using dos::bios::Frame;
using dos::bios::Renderer;
using dos::bios::TerminalCaps;
using dos::bios::TerminalSize;

// What a terminal of the ANSI family (xterm, vt100) makes of the renderer's
// output: cells with their glyph and rendition, the cursor, and every write
// that would have gone past the last column or scrolled the screen.
struct TerminalModel {
  struct Rendition {
    int foreground = -1;  // SGR number: 30-37, 90-97
    int background = -1;  // 40-47
    bool bold = false, blink = false, reverse = false, underline = false;
    bool operator==(const Rendition&) const = default;
  };
  struct Cell {
    uint32_t glyph = ' ';
    Rendition rendition;
  };

  TerminalModel(int width, int height) : columns(width), rows(height), cells(width * height) {}

  void feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1B) {
        i = escape(bytes, i + 1);
      } else if (b == '\r') {
        column = 0, pending_wrap = false, ++i;
      } else if (b == '\n') {
        if (++row >= rows) ++faults, row = rows - 1;
        pending_wrap = false, ++i;
      } else if (b == '\a') {
        ++bells, ++i;
      } else if (b < 0x20) {
        ++i;  // shift-in of vt100's sgr0
      } else {
        size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t glyph = b;
        if (length > 1) glyph = decode(bytes.substr(i, length));
        i += length;
        put(glyph);
      }
    }
  }

  static uint32_t decode(std::string_view s) {
    uint32_t cp = static_cast<uint8_t>(s[0]) & (s.size() == 2 ? 0x1F : s.size() == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < s.size(); ++k) cp = cp << 6 | (static_cast<uint8_t>(s[k]) & 0x3F);
    return cp;
  }

  void put(uint32_t glyph) {
    if (pending_wrap || column >= columns || row >= rows) {
      ++faults;
      return;
    }
    cells[row * columns + column] = Cell{glyph, now};
    ++written;
    if (++column == columns) column = columns - 1, pending_wrap = true;
  }

  size_t escape(std::string_view s, size_t i) {
    if (i < s.size() && s[i] == '(') return i + 2;  // character set
    if (i >= s.size() || s[i] != '[') return i;
    ++i;
    const bool question = i < s.size() && s[i] == '?';
    if (question) ++i;
    std::vector<int> params{0};
    bool any = false;
    while (i < s.size() && (isdigit(static_cast<unsigned char>(s[i])) || s[i] == ';')) {
      if (s[i] == ';') params.push_back(0);
      else params.back() = params.back() * 10 + (s[i] - '0'), any = true;
      ++i;
    }
    const char final = i < s.size() ? s[i] : '\0';
    if (question) {
      if (params[0] == 25) cursor_visible = final == 'h';
    } else if (final == 'H') {
      row = params.size() > 0 && params[0] > 0 ? params[0] - 1 : 0;
      column = params.size() > 1 && params[1] > 0 ? params[1] - 1 : 0;
      pending_wrap = false;
    } else if (final == 'J') {
      for (Cell& c : cells) c = Cell{};
      ++clears;
    } else if (final == 'm') {
      if (!any) params = {0};
      for (int p : params) sgr(p);
    }
    return i + 1;
  }

  void sgr(int p) {
    if (p == 0) now = Rendition{};
    else if (p == 1) now.bold = true;
    else if (p == 4) now.underline = true;
    else if (p == 5) now.blink = true;
    else if (p == 7) now.reverse = true;
    else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) now.foreground = p;
    else if (p >= 40 && p <= 47) now.background = p;
  }

  const Cell& at(int c, int r) const { return cells[r * columns + c]; }
  std::string row_text(int r) const {
    std::string out;
    for (int c = 0; c < columns; ++c) dos::append_utf8(at(c, r).glyph, out);
    return out;
  }

  int columns, rows;
  std::vector<Cell> cells;
  int column = 0, row = 0;
  bool pending_wrap = false;
  bool cursor_visible = true;
  Rendition now;
  int written = 0, faults = 0, bells = 0, clears = 0;
};

// A 25-row display in memory of its own.
struct Display {
  std::vector<uint8_t> cells = std::vector<uint8_t>(25 * 80 * 2);
  dos::bios::CursorState cursor;
  void put(int c, int r, uint8_t ch, uint8_t attr) {
    cells[(r * 80 + c) * 2] = ch;
    cells[(r * 80 + c) * 2 + 1] = attr;
  }
  void text(int c, int r, std::string_view s, uint8_t attr) {
    for (char ch : s) put(c++, r, static_cast<uint8_t>(ch), attr);
  }
  Frame frame() const { return Frame{cells, 25, cursor, false}; }
  Display() {
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) put(c, r, ' ', 0x07);
  }
};

struct Sink {
  std::string sent;
  Renderer renderer(const std::string& term, TerminalSize size) {
    std::optional<TerminalCaps> caps = TerminalCaps::load(term);
    EXPECT_TRUE(caps.has_value()) << term;
    return Renderer(caps.value_or(TerminalCaps{}), [this](std::string_view s) { sent += s; }, size);
  }
  std::string take() { return std::exchange(sent, {}); }
};

TEST(RendererTest, TerminalsThatCannotPlaceTheCursorShowNothing) {
  for (const char* term : {"dumb", "no-such-terminal-type"}) EXPECT_FALSE(TerminalCaps::load(term)) << term;
  // No TERM at all.
  const char* was = getenv("TERM");
  const std::string saved = was ? was : "";
  unsetenv("TERM");
  EXPECT_FALSE(TerminalCaps::load(""));
  if (was) setenv("TERM", saved.c_str(), 1);
}

TEST(RendererTest, FirstFrameShowsEveryCellAsItsGlyphThenOnlyChangesGo) {
  Sink sink;
  Renderer renderer = sink.renderer("xterm-256color", {80, 25});
  Display display;
  display.text(0, 0, " ZYMLAN", 0x47);
  display.put(0, 1, 0xD5, 0x0E);  // double-horizontal corner
  display.put(75, 5, 0x10, 0x03);  // the history line's triangle
  display.put(2, 22, 0x1B, 0x17);  // ESC is a glyph, not a control
  display.cursor = {2, 22, true};
  renderer.show(display.frame());
  TerminalModel model(80, 25);
  model.feed(sink.take());
  EXPECT_EQ(model.written, 80 * 25);
  EXPECT_EQ(model.faults, 0);
  EXPECT_EQ(model.row_text(0).substr(0, 7), " ZYMLAN");
  EXPECT_EQ(model.at(0, 1).glyph, 0x2552u);
  EXPECT_EQ(model.at(75, 5).glyph, 0x25BAu);
  EXPECT_EQ(model.at(2, 22).glyph, 0x2190u);
  EXPECT_EQ(std::make_pair(model.column, model.row), std::make_pair(2, 22));

  // Nothing changed: nothing sent.
  renderer.show(display.frame());
  EXPECT_EQ(sink.take(), "");

  // The clock: eight cells, then the cursor goes back.
  display.text(1, 0, "12:34:56", 0x47);
  renderer.show(display.frame());
  const std::string clock = sink.take();
  model.written = 0;
  model.feed(clock);
  EXPECT_EQ(model.written, 8);
  EXPECT_EQ(model.row_text(0).substr(0, 9), " 12:34:56");
  EXPECT_EQ(std::make_pair(model.column, model.row), std::make_pair(2, 22));
  EXPECT_LT(clock.size(), 60u) << clock;
}

TEST(RendererTest, PcColoursBecomeTheTerminalsColours) {
  struct Case {
    const char* term;
    uint8_t attribute;
    TerminalModel::Rendition expected;
  };
  using R = TerminalModel::Rendition;
  const Case cases[] = {
      {"xterm-256color", 0x1E, R{93, 44, false, false, false, false}},  // yellow on blue
      {"xterm-256color", 0x47, R{37, 41, false, false, false, false}},  // grey on red
      {"xterm-256color", 0x03, R{36, 40, false, false, false, false}},  // cyan: PC order differs
      {"xterm-256color", 0x9C, R{91, 44, false, true, false, false}},   // blink bit
      {"xterm", 0x0E, R{33, 40, true, false, false, false}},            // 8 colours: bright is bold
      {"xterm", 0x09, R{34, 40, true, false, false, false}},
      {"vt100", 0x70, R{-1, -1, false, false, true, false}},             // no colours: reverse
      {"vt100", 0x0F, R{-1, -1, true, false, false, false}},             // bright: bold
      {"vt100", 0x01, R{-1, -1, false, false, false, true}},             // underline
      {"vt100", 0x47, R{}},                                              // a colour: normal
  };
  for (const Case& c : cases) {
    Sink sink;
    Renderer renderer = sink.renderer(c.term, {80, 25});
    Display display;
    display.put(5, 5, 'x', c.attribute);
    renderer.show(display.frame());
    const std::string sent = sink.take();
    EXPECT_EQ(sent.find("$<"), std::string::npos) << c.term;  // padding taken out
    TerminalModel model(80, 25);
    model.feed(sent);
    EXPECT_EQ(model.at(5, 5).rendition, c.expected) << c.term << " " << int(c.attribute);
    EXPECT_EQ(model.faults, 0) << c.term;
  }
}

TEST(RendererTest, ASmallerTerminalIsClippedAndAResizeRepaints) {
  for (const char* term : {"xterm-256color", "vt100"}) {
    Sink sink;
    Renderer renderer = sink.renderer(term, {79, 24});
    Display display;
    for (int r = 0; r < 25; ++r) display.text(0, r, std::string(80, static_cast<char>('A' + r)), 0x17);
    display.cursor = {79, 24, true};  // outside: kept at the edge
    renderer.show(display.frame());
    TerminalModel small(79, 24);
    small.feed(sink.take());
    EXPECT_EQ(small.faults, 0) << term;  // nothing past the last column, no scroll
    EXPECT_EQ(small.row_text(23), std::string(79, 'X')) << term;
    EXPECT_EQ(std::make_pair(small.column, small.row), std::make_pair(78, 23)) << term;

    renderer.resize({100, 30});
    renderer.show(display.frame());
    TerminalModel large(100, 30);
    large.feed(sink.take());
    EXPECT_EQ(large.clears, 1) << term;  // nothing left of the old picture
    EXPECT_EQ(large.written, 80 * 25) << term;
    EXPECT_EQ(large.row_text(24).substr(0, 80), std::string(80, 'Y')) << term;
    EXPECT_EQ(large.faults, 0) << term;
  }
}

TEST(RendererTest, CursorShapeBellAndTheLastFrame) {
  Sink sink;
  Renderer renderer = sink.renderer("xterm-256color", {80, 25});
  Display display;
  display.cursor = {0, 0, false};
  renderer.show(display.frame());
  TerminalModel model(80, 25);
  model.feed(sink.take());
  EXPECT_FALSE(model.cursor_visible);
  Frame bell = display.frame();
  bell.bell = true;
  renderer.show(bell);
  model.feed(sink.take());
  EXPECT_EQ(model.bells, 1);

  // Stop with the BIOS cursor on window 0's bottom-left corner.
  display.text(0, 23, "\xD4\xCD", 0x0E);
  display.cursor = {0, 23, true};
  renderer.finish(display.frame());
  const std::string last = sink.take();
  model.feed(last);
  EXPECT_TRUE(model.cursor_visible);
  EXPECT_EQ(model.now, TerminalModel::Rendition{});
  EXPECT_EQ(std::make_pair(model.column, model.row), std::make_pair(0, 24));
  EXPECT_EQ(model.at(0, 23).glyph, 0x2558u);
  EXPECT_EQ(model.faults, 0);
}

// Whatever the terminal shows next (the shell's prompt) starts below the
// drawn screen, also when the program ended with its cursor inside a window
// (an EXIT request leaves it there), so no frame line is written over.
TEST(RendererTest, TheLastFrameLeavesTheNextLineBelowEverythingDrawn) {
  struct Case {
    const char* name;
    uint8_t cursor_row;
    uint8_t cursor_column;
  };
  for (const Case& c : {Case{"cursor on the bottom frame", 23, 0}, Case{"cursor inside the window", 21, 2},
                        Case{"cursor on the heading row", 0, 1}}) {
    Sink sink;
    Renderer renderer = sink.renderer("xterm-256color", {80, 25});
    Display display;
    display.text(0, 7, "\xD5\xCD", 0x0E);
    display.text(0, 23, "\xD4\xCD", 0x0E);
    display.cursor = {c.cursor_column, c.cursor_row, true};
    TerminalModel model(80, 25);
    renderer.finish(display.frame());
    model.feed(sink.take());
    model.feed("C:\\>");
    EXPECT_EQ(model.row, 24) << c.name;
    EXPECT_EQ(model.at(0, 23).glyph, 0x2558u) << c.name;
    EXPECT_EQ(model.at(1, 23).glyph, 0x2550u) << c.name;
    EXPECT_EQ(model.faults, 0) << c.name;
  }
}

// The machine shows its frame whenever the program waits.
TEST(RendererTest, TheMachinePresentsWhileWaitingAndRestoresAtTheEnd) {
  test::Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  auto drain = [&] { return pty.read_available(); };
  {
    dos::MachineOptions options;
    options.video.terminal_fd = pty.slave();
    options.video.term = "xterm-256color";
    options.video.load_caps = &dos::bios::TerminalCaps::load;
    dos::Machine machine(std::move(options));
    ASSERT_TRUE(machine.video().can_display());
    machine.video().start_display();
    TerminalModel model(80, 25);
    model.feed(drain());
    EXPECT_EQ(model.written, 80 * 25);

    machine.arena().memory.write8(dos::kColorDisplaySegment, 0, 'K');
    machine.keyboard().wait_for_key(0);
    model.feed(drain());
    EXPECT_EQ(model.at(0, 0).glyph, uint32_t{'K'});
    machine.arena().memory.write8(dos::kColorDisplaySegment, 2, 'L');
    machine.delay(std::chrono::milliseconds(0));
    model.feed(drain());
    EXPECT_EQ(model.at(1, 0).glyph, uint32_t{'L'});

    dos::Registers hide;
    hide.ax = 0x0100;
    hide.cx = 0x2000;
    machine.interrupt(0x10, hide);
    machine.keyboard().wait_for_key(0);
    model.feed(drain());
    EXPECT_FALSE(model.cursor_visible);

    // The terminal shrinks: all of the screen again, cut to the new size.
    pty.resize(60, 20);
    test::raise_signal(test::kSigWinch);
    machine.keyboard().wait_for_key(0);
    TerminalModel shrunk(60, 20);
    shrunk.feed(drain());
    EXPECT_EQ(shrunk.clears, 1);
    EXPECT_EQ(shrunk.written, 60 * 20);
    EXPECT_EQ(shrunk.at(1, 0).glyph, uint32_t{'L'});
    EXPECT_EQ(shrunk.faults, 0);
  }
  TerminalModel model(80, 25);
  model.feed(drain());
  EXPECT_TRUE(model.cursor_visible);
}

}  // namespace
