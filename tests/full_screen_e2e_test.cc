// The real program's full screen on a terminal: tmux panes of several sizes,
// read back with capture-pane.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "tests/support/run.h"
#include "tests/support/scratch.h"
#include "tests/support/service_process.h"
#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;

// Frame characters as the terminal shows them.
const std::string kTopLeft = "\u2552";
const std::string kTopRight = "\u2555";
const std::string kBottomLeft = "\u2558";
const std::string kBottomRight = "\u255B";
const std::string kVertical = "\u2502";
const std::string kHorizontal = "\u2550";

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class Terminal {
 public:
  Terminal(int columns, int rows)
      : pane_(columns, rows, dir_.path(), {"DOS_DRIVE_R=" + dir_ / "req", "DOS_DRIVE_W=" + dir_.path()}) {
    test::make_dir(dir_ / "req");
    test::make_dir(dir_ / "OUT");
    // A million bytes: the status line after a COPY then reaches past
    // column 60.
    test::write_file(dir_ / "SRC.ZIP", std::string(1000000, 'z'));
  }

  // Starts ZYMLAN on the pane and waits until it waits for requests.
  bool start(const std::string& prefix = "") {
    if (!pane_.ok()) return false;
    pane_.type_line(prefix + ZYMLAN_BIN + " 'R:\\' /T1");
    return pane_.wait_for("Waiting for files");
  }

  // A COPY request of line 05 with this shell command.
  void request_copy(const std::string& shell_command) {
    test::put_request(dir_ / "req", "05", "COPY W:\\SRC.ZIP W:\\OUT\\DEST.ZIP\r\n" + shell_command + "\r\nnote\r\n");
  }
  // True once the COPY is answered as done.
  bool copied() {
    const std::string req = dir_ / "req";
    const bool answered = test::eventually(
        [&] { return test::exists(req + "/LAN05.RSP") && !test::exists(req + "/ZYMLAN05.BSY"); }, 30s);
    return answered && test::read_file(req + "/LAN05.RSP").find("Copy successful") != std::string::npos;
  }
  bool copy(const std::string& shell_command) {
    request_copy(shell_command);
    return copied();
  }

  // F3, then the shell's view of the exit code. Keys typed while the
  // service still runs would be its keys, so the shell is waited for.
  bool stop_with_exit_code_0() {
    pane_.keys("F3");
    if (!test::eventually([this] { return pane_.foreground() == "bash"; })) return false;
    pane_.type_line("echo \"rc=$?\"");
    return pane_.wait_for("rc=0");
  }

  std::vector<std::string> rows() { return lines_of(pane_.capture()); }

  test::TmuxPane& pane() { return pane_; }

 private:
  test::ScratchDir dir_;
  test::TmuxPane pane_;
};

// What rows `first` to `last` must show: window 0's frame around them.
void expect_inside_frame(const std::vector<std::string>& rows, int first, int last) {
  for (int r = first; r <= last; ++r) {
    ASSERT_LT(static_cast<size_t>(r), rows.size());
    const std::string& row = rows[static_cast<size_t>(r)];
    EXPECT_EQ(row.rfind(kVertical, 0), 0u) << "row " << r << ": " << row;
    EXPECT_EQ(row.substr(row.size() - kVertical.size()), kVertical) << "row " << r << ": " << row;
  }
}

// Nothing but blanks after the 80 columns of the screen (a row as captured).
bool blank_beyond_the_screen(const std::string& row) {
  size_t cells = 0;
  for (size_t i = 0; i < row.size(); ++i) {
    if ((static_cast<unsigned char>(row[i]) & 0xC0) == 0x80) continue;  // inside a UTF-8 glyph
    if (++cells > 80 && row[i] != ' ') return false;
  }
  return true;
}

struct Layout {
  int rows;
  int history_bottom;
  int activity_top;
  int activity_bottom;
};
const Layout kLayouts[] = {{25, 6, 7, 23}, {43, 16, 17, 41}};

TEST(FullScreenE2eTest, LayoutColoursHistoryStatisticsAndExit) {
  for (const Layout& c : kLayouts) {
    SCOPED_TRACE(c.rows);
    Terminal t(80, c.rows);
    ASSERT_TRUE(t.start());
    std::vector<std::string> rows = t.rows();
    ASSERT_GE(rows.size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(rows[0].substr(67, 12), "ZYMLAN v1.00");
    EXPECT_EQ(rows[1].rfind(kTopLeft + kHorizontal + " Recent History " + kHorizontal, 0), 0u) << rows[1];
    EXPECT_EQ(rows[static_cast<size_t>(c.history_bottom)], kBottomLeft + repeat(kHorizontal, 78) + kBottomRight);
    EXPECT_EQ(rows[static_cast<size_t>(c.activity_top)].rfind(kTopLeft + kHorizontal + " Current Activity ", 0), 0u);
    EXPECT_EQ(rows[static_cast<size_t>(c.activity_bottom)], kBottomLeft + repeat(kHorizontal, 78) + kBottomRight);

    // Heading and titles light grey on red, frames yellow, window 0 on blue.
    const std::string coloured = t.pane().capture(true);
    EXPECT_NE(coloured.find("\x1b[37m\x1b[41m Current Activity "), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("\x1b[37m\x1b[41m Recent History "), std::string::npos);
    EXPECT_NE(coloured.find("\x1b[93m"), std::string::npos);
    EXPECT_NE(coloured.find("\x1b[44m"), std::string::npos);

    ASSERT_TRUE(t.copy(""));
    ASSERT_TRUE(t.pane().wait_for("characters/second"));
    rows = t.rows();
    EXPECT_NE(rows[static_cast<size_t>(c.history_bottom - 1)].find("COPY"), std::string::npos);
    EXPECT_NE(rows[static_cast<size_t>(c.history_bottom - 1)].find("W:\\Src.Zip"), std::string::npos);

    t.pane().keys("F1");
    EXPECT_TRUE(t.pane().wait_for("Transfer Statistics From"));
    EXPECT_TRUE(t.pane().wait_for("    W             1       1000000"));
    EXPECT_TRUE(t.stop_with_exit_code_0());
    // The last screen stays, the shell's lines below it.
    EXPECT_NE(t.pane().capture().find(" Current Activity "), std::string::npos);
  }
}

TEST(FullScreenE2eTest, ShellCommandOutputStaysInsideWindowZero) {
  for (const Layout& c : kLayouts) {
    SCOPED_TRACE(c.rows);
    Terminal t(80, c.rows);
    ASSERT_TRUE(t.start());
    const std::string wide(100, 'w');
    ASSERT_TRUE(t.copy("ECHO child says %s and " + wide));
    ASSERT_TRUE(t.pane().wait_for("[F1=stats; F3=exit] [files: 1"));
    const std::vector<std::string> rows = t.rows();
    EXPECT_EQ(rows[0].substr(67, 12), "ZYMLAN v1.00");
    EXPECT_EQ(rows[1].rfind(kTopLeft + kHorizontal + " Recent History " + kHorizontal, 0), 0u) << rows[1];
    EXPECT_EQ(rows[static_cast<size_t>(c.activity_top)].rfind(kTopLeft + kHorizontal + " Current Activity ", 0), 0u);
    expect_inside_frame(rows, c.activity_top + 1, c.activity_bottom - 1);
    EXPECT_EQ(rows[static_cast<size_t>(c.activity_bottom)], kBottomLeft + repeat(kHorizontal, 78) + kBottomRight);
    const std::string shown = t.pane().capture();
    EXPECT_NE(shown.find("\n" + kVertical + " child says W:\\OUT\\DEST.$$2 and www"), std::string::npos) << shown;

    // A child's escape sequences are characters in the window, never
    // commands to the terminal: no clearing, no cursor moved out.
    ASSERT_TRUE(t.copy("ECHO \x1b[2J\x1b[1;1Hgotcha"));
    ASSERT_TRUE(t.pane().wait_for("[F1=stats; F3=exit] [files: 2"));
    const std::vector<std::string> after = t.rows();
    EXPECT_EQ(after[0].substr(67, 12), "ZYMLAN v1.00");
    EXPECT_EQ(after[1].rfind(kTopLeft + kHorizontal + " Recent History ", 0), 0u) << after[1];
    expect_inside_frame(after, c.activity_top + 1, c.activity_bottom - 1);
    const std::string escaped = t.pane().capture();
    EXPECT_NE(escaped.find(kVertical + " \u2190[2J\u2190[1;1Hgotcha"), std::string::npos) << escaped;
    EXPECT_TRUE(t.stop_with_exit_code_0());
  }
}

TEST(FullScreenE2eTest, OtherTerminalSizesAreClippedNeverCorrupted) {
  struct Case {
    int columns;
    int rows;
    int activity_bottom;  // of the layout the service chose
  };
  for (const Case& c : {Case{79, 24, 23}, Case{80, 30, 23}, Case{80, 200, 23}, Case{132, 43, 41}}) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    Terminal t(c.columns, c.rows);
    ASSERT_TRUE(t.start());
    const std::vector<std::string> rows = t.rows();
    EXPECT_EQ(rows[0].substr(67, 12), "ZYMLAN v1.00");
    // Column 79 is the last the screen has: cut off on 79 columns, and blank
    // beyond it on a wider terminal.
    const std::string bottom = kBottomLeft + repeat(kHorizontal, 78) + (c.columns >= 80 ? kBottomRight : "");
    ASSERT_GT(rows.size(), static_cast<size_t>(c.activity_bottom));
    EXPECT_EQ(rows[static_cast<size_t>(c.activity_bottom)].substr(0, bottom.size()), bottom);
    for (const std::string& row : rows) EXPECT_TRUE(blank_beyond_the_screen(row)) << row;
    EXPECT_TRUE(t.stop_with_exit_code_0());
  }
}

TEST(FullScreenE2eTest, ResizeDuringACopyRepaintsTheScreen) {
  Terminal t(80, 25);
  ASSERT_TRUE(t.start());
  t.request_copy("sleep 2");
  ASSERT_TRUE(t.pane().wait_for("shell: sleep 2"));
  t.pane().resize(60, 24);
  ASSERT_TRUE(t.copied());
  // The end of the COPY is drawn on the narrow terminal, clipped.
  ASSERT_TRUE(t.pane().wait_for("[F1=stats; F3=exit] [files: 1"));
  std::vector<std::string> rows = t.rows();
  EXPECT_EQ(rows[1].rfind(kTopLeft + kHorizontal + " Recent History ", 0), 0u);
  const std::regex status_end("bytes: 1000000  cps: [0-9]+\\]");
  EXPECT_FALSE(std::regex_search(rows[22], status_end)) << rows[22];

  // Wider again: what was drawn beyond its edge comes only with a repaint.
  t.pane().resize(100, 30);
  const std::string bottom = kBottomLeft + repeat(kHorizontal, 78) + kBottomRight;
  EXPECT_TRUE(test::eventually([&] {
    rows = t.rows();
    if (rows.size() != 30 || rows[0].size() < 79 || rows[0].substr(67, 12) != "ZYMLAN v1.00") return false;
    if (rows[23].substr(0, bottom.size()) != bottom) return false;
    for (const std::string& row : rows) {
      if (!blank_beyond_the_screen(row)) return false;
    }
    return std::regex_search(rows[22], status_end);
  })) << t.pane().capture();
  EXPECT_TRUE(t.stop_with_exit_code_0());
}

TEST(FullScreenE2eTest, TerminalWithoutColoursGetsPlainAttributes) {
  Terminal t(80, 25);
  ASSERT_TRUE(t.start("TERM=vt100 "));
  // Bold and plain, but no colour: no foreground or background but the
  // terminal's own.
  const std::string coloured = t.pane().capture(true);
  EXPECT_FALSE(std::regex_search(coloured, std::regex("\x1b\\[([0-9;]*;)?(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38|48)[m;]")))
      << coloured;
  EXPECT_NE(coloured.find("\x1b[1m"), std::string::npos);
  const std::vector<std::string> rows = t.rows();
  EXPECT_NE(rows[7].find(" Current Activity "), std::string::npos);
  EXPECT_TRUE(t.stop_with_exit_code_0());
}

}  // namespace
