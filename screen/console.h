// Where console-mode text goes: standard output, or a string for tests.
#pragma once

#include <string>
#include <string_view>

namespace zym {

class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view text) = 0;
  // True when the output is a terminal whose cursor can be moved back.
  virtual bool is_terminal() const = 0;
};

// Standard output, written through at once (nothing is held back).
class StdoutConsole : public Console {
 public:
  StdoutConsole();
  void write(std::string_view text) override;
  bool is_terminal() const override { return terminal_; }

 private:
  bool terminal_;
};

class StringConsole : public Console {
 public:
  explicit StringConsole(bool terminal = true) : terminal_(terminal) {}
  void write(std::string_view text) override { text_ += text; }
  bool is_terminal() const override { return terminal_; }
  std::string& text() { return text_; }

 private:
  std::string text_;
  bool terminal_;
};

}  // namespace zym
