// Where console-mode text goes: standard output, or a string for tests.
#pragma once

#include <string>
#include <string_view>

#include "dos/machine.h"

namespace zymlan::screen {

// The service writes its lines with CR LF breaks and rewrites a line by
// going back to its start with a carriage return; its text is code page
// 437, sent on as UTF-8. That is right on a
// terminal; a journal or a file gets each line ended by a line feed alone,
// and no clock.
class Console {
 public:
  virtual ~Console() = default;
  void write(std::string_view text);
  // The idle clock, "\r<time>\r" on a terminal, written only when it would
  // change what the terminal shows.
  void show_clock(std::string_view time_text);
  // On a terminal, ends a line that the last text left open (the status
  // line under the clock), so that what the shell writes next starts below
  // it: DOS's prompt begins with CR LF, a host shell's does not.
  void end_line();
  // True when the output is a terminal whose cursor can be moved back.
  virtual bool is_terminal() const = 0;

 protected:
  virtual void put(std::string_view text) = 0;

 private:
  std::string shown_clock_;  // empty when other text came after the clock
  bool line_open_ = false;   // the last text did not end its line
};

// The machine's standard output, written through at once (nothing is
// held back).
class StdoutConsole : public Console {
 public:
  explicit StdoutConsole(dos::Machine& machine);
  ~StdoutConsole() override;
  StdoutConsole(const StdoutConsole&) = delete;
  StdoutConsole& operator=(const StdoutConsole&) = delete;
  bool is_terminal() const override { return terminal_; }

 protected:
  void put(std::string_view text) override;

 private:
  dos::Machine& machine_;
  bool terminal_;
};

class StringConsole : public Console {
 public:
  explicit StringConsole(bool terminal = true) : terminal_(terminal) {}
  bool is_terminal() const override { return terminal_; }
  std::string& text() { return text_; }

 protected:
  void put(std::string_view text) override { text_ += text; }

 private:
  std::string text_;
  bool terminal_;
};

}  // namespace zymlan::screen
