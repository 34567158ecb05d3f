// fill_parameters: terminfo's parameterised strings, filled as the terminal
// library fills them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/host/terminfo.h"

namespace dos::host {
namespace {

// A parameterised string's stack machine (terminfo(5), "Parameterized
// Strings"), over numbers only: this system passes no string parameters.
class Filler {
 public:
  Filler(std::string_view format, std::array<int, 9> parameters) : format_(format), parameters_(parameters) {}

  std::string run() {
    // A string that names no parameter takes them in turn, as termcap's
    // did: as many as it has conversions, the first on top.
    if (format_.find("%p") == std::string_view::npos) {
      termcap_ = true;
      for (size_t i = std::min<size_t>(conversions(), parameters_.size()); i > 0; --i) push(parameters_[i - 1]);
    }
    while (at_ < format_.size()) {
      const char c = format_[at_++];
      if (c != '%' || at_ >= format_.size()) {
        out_ += c;
        continue;
      }
      step(format_[at_++]);
    }
    return out_;
  }

 private:
  // The conversions that print a number or a character.
  size_t conversions() const {
    size_t count = 0;
    for (size_t i = 0; i + 1 < format_.size(); ++i) {
      if (format_[i] != '%') continue;
      size_t j = i + 1;
      if (format_[j] == '%') {
        i = j;
        continue;
      }
      while (j < format_.size() && std::string_view(":-+# 0123456789.").find(format_[j]) != std::string_view::npos) ++j;
      if (j < format_.size() && std::string_view("doxXsc").find(format_[j]) != std::string_view::npos) ++count;
      i = j;
    }
    return count;
  }
  void push(int value) {
    if (stack_.size() < kStackDepth) stack_.push_back(value);
  }
  int pop() {
    if (stack_.empty()) return 0;
    const int value = stack_.back();
    stack_.pop_back();
    return value;
  }

  // printf's conversions of a number, with their flags, width and
  // precision (a string conversion shows the number).
  void print(char first) {
    size_t i = at_ - 1;
    if (first == ':') ++i;
    std::string_view flags;
    const size_t flags_at = i;
    while (i < format_.size() && std::string_view("-+# 0").find(format_[i]) != std::string_view::npos) ++i;
    flags = format_.substr(flags_at, i - flags_at);
    auto digits = [&] {
      size_t value = 0;
      while (i < format_.size() && format_[i] >= '0' && format_[i] <= '9') value = value * 10 + static_cast<size_t>(format_[i++] - '0');
      return std::min<size_t>(value, 256);
    };
    const size_t width = digits();
    std::optional<size_t> precision;
    if (i < format_.size() && format_[i] == '.') {
      ++i;
      precision = digits();
    }
    if (i >= format_.size()) return;
    const char conversion = format_[i];
    at_ = i + 1;
    out_ += formatted(pop(), conversion, flags, width, precision);
  }

  static std::string formatted(int value, char conversion, std::string_view flags, size_t width,
                               std::optional<size_t> precision) {
    auto has = [&flags](char flag) { return flags.find(flag) != std::string_view::npos; };
    std::string sign;
    std::string prefix;
    uint64_t magnitude = static_cast<uint32_t>(value);
    int base = 10;
    if (conversion == 'o') {
      base = 8;
    } else if (conversion == 'x' || conversion == 'X') {
      base = 16;
      if (has('#') && value != 0) prefix = conversion == 'x' ? "0x" : "0X";
    } else {
      const int64_t wide = value;
      magnitude = static_cast<uint64_t>(wide < 0 ? -wide : wide);
      sign = wide < 0 ? "-" : has('+') ? "+" : has(' ') ? " " : "";
    }
    const char* numerals = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string number;
    for (uint64_t rest = magnitude; rest != 0; rest /= static_cast<uint64_t>(base)) number.insert(number.begin(), numerals[rest % static_cast<uint64_t>(base)]);
    const size_t least = precision.value_or(1);
    if (number.size() < least) number.insert(0, least - number.size(), '0');
    if (base == 8 && has('#') && (number.empty() || number[0] != '0')) number.insert(0, 1, '0');
    std::string out = sign + prefix + number;
    if (out.size() < width) {
      const size_t pad = width - out.size();
      if (has('-')) {
        out.append(pad, ' ');
      } else if (has('0') && !precision) {
        out.insert(sign.size() + prefix.size(), pad, '0');
      } else {
        out.insert(0, pad, ' ');
      }
    }
    return out;
  }

  // Past the %e or %; that ends the part being skipped, nested conditionals
  // passed over whole; `to_else`: a %e ends it too.
  void skip(bool to_else) {
    int depth = 0;
    while (at_ < format_.size()) {
      if (format_[at_] != '%' || at_ + 1 >= format_.size()) {
        ++at_;
        continue;
      }
      const char c = format_[at_ + 1];
      at_ += 2;
      if (c == '?') {
        ++depth;
      } else if (c == ';') {
        if (depth == 0) return;
        --depth;
      } else if (c == 'e' && to_else && depth == 0) {
        return;
      }
    }
  }

  void step(char c) {
    switch (c) {
      case '%': out_ += '%'; return;
      case 'c': {
        const int value = pop();
        out_ += static_cast<char>(value == 0 ? 0200 : value);  // as the library writes a NUL
        return;
      }
      case 'p':
        if (at_ < format_.size() && format_[at_] >= '1' && format_[at_] <= '9')
          push(parameters_[static_cast<size_t>(format_[at_] - '1')]);
        ++at_;
        return;
      case 'P':
      case 'g': {
        if (at_ >= format_.size()) return;
        const char name = format_[at_++];
        int* var = name >= 'a' && name <= 'z'   ? &dynamic_[static_cast<size_t>(name - 'a')]
                   : name >= 'A' && name <= 'Z' ? &static_[static_cast<size_t>(name - 'A')]
                                                : nullptr;
        if (!var) return;
        if (c == 'P') {
          *var = pop();
        } else {
          push(*var);
        }
        return;
      }
      case '\'':
        if (at_ < format_.size()) push(static_cast<unsigned char>(format_[at_++]));
        if (at_ < format_.size() && format_[at_] == '\'') ++at_;
        return;
      case '{': {
        int value = 0;
        while (at_ < format_.size() && format_[at_] >= '0' && format_[at_] <= '9') value = value * 10 + (format_[at_++] - '0');
        if (at_ < format_.size() && format_[at_] == '}') ++at_;
        push(value);
        return;
      }
      case 'l': push(0); return;  // the length of a string parameter: none here
      case 'i':
        ++parameters_[0];
        ++parameters_[1];
        // Where the parameters were taken in turn, the two at the stack's
        // bottom become them, the first at the very bottom, as in the
        // library: a termcap string printed the line before the column.
        if (termcap_) {
          for (size_t i = 0; i < 2 && i < stack_.size(); ++i) stack_[i] = parameters_[i];
        }
        return;
      case '!': push(!pop()); return;
      case '~': push(~pop()); return;
      case '?': return;
      case 't':
        if (pop() == 0) skip(true);
        return;
      case 'e': skip(false); return;
      case ';': return;
      default: break;
    }
    if (std::string_view("+-*/m&|^=<>AO").find(c) != std::string_view::npos) {
      const int b = pop();
      const int a = pop();
      push(binary(c, a, b));
      return;
    }
    if (std::string_view(":-+# 0123456789.doxXs").find(c) != std::string_view::npos) print(c);
  }

  static int binary(char op, int a, int b) {
    switch (op) {
      case '+': return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
      case '-': return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
      case '*': return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b));
      case '/': return b == 0 ? 0 : a / b;
      case 'm': return b == 0 ? 0 : a % b;
      case '&': return a & b;
      case '|': return a | b;
      case '^': return a ^ b;
      case '=': return a == b;
      case '<': return a < b;
      case '>': return a > b;
      case 'A': return a && b;
      case 'O': return a || b;
      default: return 0;
    }
  }

  static constexpr size_t kStackDepth = 20;
  std::string_view format_;
  std::array<int, 9> parameters_;
  size_t at_ = 0;
  bool termcap_ = false;  // no parameter named: they were pushed at the start
  std::vector<int> stack_;
  std::array<int, 26> dynamic_{};
  std::array<int, 26> static_{};
  std::string out_;
};

}  // namespace

std::string fill_parameters(const std::string& format, int first, int second) {
  if (format.empty()) return {};
  return Filler(format, {first, second, 0, 0, 0, 0, 0, 0, 0}).run();
}

}  // namespace dos::host
