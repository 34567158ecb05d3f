// Where console-mode text goes: standard output, or a string for tests.
#pragma once

#include <string>
#include <string_view>

#include "dos/machine.h"

namespace zymlan::screen {

// How much a message matters, for a journal that sorts by it.
enum class Priority { info, warning, error };

// The service writes its lines with CR LF breaks and rewrites a line by
// going back to its start with a carriage return; its text is code page
// 437, sent on as UTF-8. That is right on a
// terminal; a journal or a file gets each line ended by a line feed alone,
// and no clock.
class Console {
 public:
  virtual ~Console() = default;
  // Text as it stands (the banner, the usage and help texts, reports).
  void write(std::string_view text);
  // The service's messages. Not on a terminal, lines holding only blanks
  // are left out, and on the journal a line that a warning or an error
  // begins carries the journal's priority prefix ("<4>", "<3>").
  void write_message(std::string_view text, Priority priority = Priority::info);
  // One line on standard error ("zymlan: ..."), an error to the journal.
  void write_error(std::string_view line);
  // The idle clock, "\r<time>\r" on a terminal, written only when it would
  // change what the terminal shows.
  // Not on a terminal the clock is not shown, but the line the last text
  // left open (a request's status line) is ended: a journal takes a line
  // only when it is whole.
  void show_clock(std::string_view time_text);
  // Ends a line that the last text left open (the status line under the
  // clock), so that what the shell writes next starts below it: DOS's
  // prompt begins with CR LF, a host shell's does not.
  void end_line();
  // True when the output is a terminal whose cursor can be moved back.
  virtual bool is_terminal() const = 0;
  // True when standard output (and error) is the journal's stream.
  virtual bool is_journal() const { return false; }

 protected:
  virtual void put(std::string_view text) = 0;
  virtual void put_error(std::string_view /*text*/) {}

 private:
  // The text with code page 437 as UTF-8, carriage returns dropped but on
  // a terminal.
  std::string host_text(std::string_view text) const;

  std::string shown_clock_;     // empty when other text came after the clock
  bool line_open_ = false;      // the last text did not end its line
  std::string pending_blanks_;  // not a terminal: a line's blanks, held until text follows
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
  bool is_journal() const override { return journal_; }

 protected:
  void put(std::string_view text) override;
  void put_error(std::string_view text) override;

 private:
  dos::Machine& machine_;
  bool terminal_;
  bool journal_;
};

class StringConsole : public Console {
 public:
  explicit StringConsole(bool terminal = true, bool journal = false) : terminal_(terminal), journal_(journal) {}
  bool is_terminal() const override { return terminal_; }
  bool is_journal() const override { return journal_; }
  std::string& text() { return text_; }
  std::string& errors() { return errors_; }

 protected:
  void put(std::string_view text) override { text_ += text; }
  void put_error(std::string_view text) override { errors_ += text; }

 private:
  std::string text_;
  std::string errors_;
  bool terminal_;
  bool journal_;
};

}  // namespace zymlan::screen
