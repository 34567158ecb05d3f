#include "dos/host/terminfo.h"

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "dos/host/host.h"

namespace dos::host {
namespace {

// The compiled descriptions are read here, in the format that tic writes
// (term(5)), and their parameters filled in terminfo_parameters.cc: no
// library is loaded for them, so every program can be linked statically
// and none pays for a terminal library at its start.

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

// The compiled description of `term`: in a directory named by the name's
// first letter, or by its code in hex where the file system folds case.
std::string entry_of(const std::string& term) {
  for (const std::string& dir : search_directories()) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
      std::optional<std::string> bytes = read_file(*posix_host(), dir + "/" + sub + "/" + term, kMaxEntryBytes);
      if (bytes && !bytes->empty()) return std::move(*bytes);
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

}  // namespace dos::host
