// A terminal for end-to-end tests of the full screen: a tmux server on a
// socket of its own (so tests in parallel, and anyone else's tmux, never
// meet), one pane running a shell, read back with capture-pane.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace test {

class TmuxPane {
 public:
  // A shell in a pane of this size, in `cwd`, with `env` ("NAME=value")
  // added to its environment.
  TmuxPane(int columns, int rows, const std::string& cwd, const std::vector<std::string>& env);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Whether tmux could be started at all.
  bool ok() const { return ok_; }

  // Types the line and Enter.
  void type_line(const std::string& line);
  // Keys by tmux's names: "F1", "F3", "C-c".
  void keys(const std::string& names);
  void resize(int columns, int rows);

  // The pane's text, one line per row; with `escapes`, colours and
  // attributes as escape sequences.
  std::string capture(bool escapes = false);
  // One row of the pane, as plain text.
  std::string row(int n);
  // The name of the program in the pane's foreground.
  std::string foreground();
  // The title that programs in the pane gave it (its escape sequences).
  std::string title();
  // Where the pane's cursor is: column and row, from 0.
  std::pair<int, int> cursor();
  // Waits (bounded) until the pane shows `text`; false when it never did.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  bool tmux(std::vector<std::string> args, std::string* out = nullptr);

  std::string socket_;
  bool ok_ = false;
};

}  // namespace test
