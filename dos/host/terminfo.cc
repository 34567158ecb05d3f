#include "dos/host/terminfo.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace dos::host {
namespace {

// The compiled descriptions are read here, in the format that tic writes
// (term(5)): no library is loaded for them, so every program can be
// linked statically and none pays for a terminal library at its start.

// The capabilities this system asks for, at their places in a compiled
// description's tables, which the format fixes for good.
struct Capability {
  const char* name;
  int index;
};
constexpr Capability kFlags[] = {{"am", 1}, {"xenl", 4}};
constexpr Capability kNumbers[] = {{"cols", 0}, {"lines", 2}, {"colors", 13}};
constexpr Capability kStrings[] = {
    {"bel", 1},    {"clear", 5},  {"cup", 10},   {"civis", 13}, {"cnorm", 16}, {"blink", 26},
    {"bold", 27},  {"rev", 34},   {"smul", 36},  {"sgr0", 39},  {"kbs", 55},   {"kdch1", 59},
    {"kcud1", 61}, {"kf1", 66},   {"kf10", 67},  {"kf2", 68},   {"kf3", 69},   {"kf4", 70},
    {"kf5", 71},   {"kf6", 72},   {"kf7", 73},   {"kf8", 74},   {"kf9", 75},   {"khome", 76},
    {"kich1", 77}, {"kcub1", 79}, {"knp", 81},   {"kpp", 82},   {"kcuf1", 83}, {"kcuu1", 87},
    {"kend", 164}, {"setf", 302}, {"setb", 303}, {"setaf", 359}, {"setab", 360},
};

constexpr int kLegacyMagic = 0432;    // numbers of 16 bits
constexpr int kExtendedMagic = 01036;  // numbers of 32 bits
constexpr size_t kMaxEntryBytes = 32768;

// The directories searched, in the order the terminal library searches
// them: TERMINFO, ~/.terminfo, then TERMINFO_DIRS (an empty element there
// stands for the system's) or else the system's.
std::vector<std::string> search_directories() {
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  std::vector<std::string> out;
  if (const char* dir = ::getenv("TERMINFO"); dir && *dir) out.emplace_back(dir);
  if (const char* home = ::getenv("HOME"); home && *home == '/') out.push_back(std::string(home) + "/.terminfo");
  const char* dirs = ::getenv("TERMINFO_DIRS");
  if (!dirs || !*dirs) {
    out.insert(out.end(), system.begin(), system.end());
    return out;
  }
  std::string_view list(dirs);
  while (true) {
    const size_t colon = list.find(':');
    const std::string_view dir = list.substr(0, colon);
    if (dir.empty()) {
      out.insert(out.end(), system.begin(), system.end());
    } else {
      out.emplace_back(dir);
    }
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return out;
}

std::string whole_file(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0 || out.size() + static_cast<size_t>(n) > kMaxEntryBytes) break;
    out.append(buffer.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// The compiled description of `term`: in a directory named by the name's
// first letter, or by its code in hex where the file system folds case.
std::string entry_of(const std::string& term) {
  for (const std::string& dir : search_directories()) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
      std::string bytes = whole_file(dir + "/" + sub + "/" + term);
      if (!bytes.empty()) return bytes;
    }
  }
  return {};
}

// The little-endian signed number of `size` bytes (2 or 4) at `at`;
// nothing past the end.
std::optional<int32_t> number_at(std::string_view bytes, size_t at, size_t size) {
  if (at > bytes.size() || size > bytes.size() - at) return std::nullopt;
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  if (size == 2) return static_cast<int16_t>(value);
  return static_cast<int32_t>(value);
}

std::optional<Terminfo> parse(std::string_view bytes) {
  std::array<int32_t, 6> header{};
  for (size_t i = 0; i < header.size(); ++i) {
    const std::optional<int32_t> value = number_at(bytes, 2 * i, 2);
    if (!value || *value < 0) return std::nullopt;
    header[i] = *value;
  }
  const auto [magic, names_size, flag_count, number_count, string_count, table_size] = header;
  if (magic != kLegacyMagic && magic != kExtendedMagic) return std::nullopt;
  const size_t number_size = magic == kExtendedMagic ? 4 : 2;
  const size_t flags_at = 12 + static_cast<size_t>(names_size);
  size_t numbers_at = flags_at + static_cast<size_t>(flag_count);
  numbers_at += numbers_at % 2;  // numbers start on an even byte
  const size_t strings_at = numbers_at + number_size * static_cast<size_t>(number_count);
  const size_t table_at = strings_at + 2 * static_cast<size_t>(string_count);
  if (table_at > bytes.size() || static_cast<size_t>(table_size) > bytes.size() - table_at) return std::nullopt;
  const std::string_view table = bytes.substr(table_at, static_cast<size_t>(table_size));

  Terminfo out;
  // Absent and cancelled capabilities are negative; a flag is set at 1.
  for (const Capability& cap : kFlags) {
    if (cap.index < flag_count && bytes[flags_at + static_cast<size_t>(cap.index)] == 1) out.flags[cap.name] = true;
  }
  for (const Capability& cap : kNumbers) {
    if (cap.index >= number_count) continue;
    const std::optional<int32_t> value = number_at(bytes, numbers_at + number_size * static_cast<size_t>(cap.index), number_size);
    if (value && *value >= 0) out.numbers[cap.name] = *value;
  }
  for (const Capability& cap : kStrings) {
    if (cap.index >= string_count) continue;
    const std::optional<int32_t> offset = number_at(bytes, strings_at + 2 * static_cast<size_t>(cap.index), 2);
    if (!offset || *offset < 0 || static_cast<size_t>(*offset) >= table.size()) continue;
    const size_t end = table.find('\0', static_cast<size_t>(*offset));
    if (end == std::string_view::npos) continue;
    out.strings[cap.name] = std::string(table.substr(static_cast<size_t>(*offset), end - static_cast<size_t>(*offset)));
  }
  return out;
}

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

std::string Terminfo::string_of(std::string_view name) const {
  auto it = strings.find(std::string(name));
  return it == strings.end() ? std::string() : it->second;
}

int Terminfo::number_of(std::string_view name) const {
  auto it = numbers.find(std::string(name));
  return it == numbers.end() ? -1 : it->second;
}

bool Terminfo::flag_of(std::string_view name) const {
  auto it = flags.find(std::string(name));
  return it != flags.end() && it->second;
}

std::optional<Terminfo> load_terminfo(const std::string& term) {
  std::string name = term;
  if (name.empty()) {
    const char* from_env = ::getenv("TERM");
    if (!from_env) return std::nullopt;
    name = from_env;
  }
  // A name is a file's name in the database, never a way out of it.
  if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos) return std::nullopt;
  const std::string bytes = entry_of(name);
  if (bytes.empty()) return std::nullopt;
  return parse(bytes);
}

std::string fill_parameters(const std::string& format, int first, int second) {
  if (format.empty()) return {};
  return Filler(format, {first, second, 0, 0, 0, 0, 0, 0, 0}).run();
}

}  // namespace dos::host
