#include "dos/shell/dir_options.h"

#include <algorithm>

namespace dos::shell {
namespace {

uint8_t attribute_bit(char letter) {
  switch (letter) {
    case 'D': return attr::directory;
    case 'H': return attr::hidden;
    case 'S': return attr::system;
    case 'R': return attr::read_only;
    case 'A': return attr::archive;
    default: return 0;
  }
}

std::string extension_of(const std::string& name) {
  if (name == "." || name == "..") return {};
  const size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// <0, 0 or >0 as `a` comes before, with or after `b` for one key.
int compare(const FindRecord& a, const FindRecord& b, char key) {
  auto three_way = [](const auto& x, const auto& y) { return x < y ? -1 : y < x ? 1 : 0; };
  switch (key) {
    case 'N': return three_way(a.name.substr(0, a.name.find('.')), b.name.substr(0, b.name.find('.')));
    case 'E': return three_way(extension_of(a.name), extension_of(b.name));
    case 'D': return three_way((uint32_t{a.date} << 16) | a.time, (uint32_t{b.date} << 16) | b.time);
    case 'S': {
      // A directory has no size of its own to DOS.
      auto size = [](const FindRecord& r) { return (r.attributes & attr::directory) ? 0u : r.size; };
      return three_way(size(a), size(b));
    }
    case 'G': {
      const bool a_dir = (a.attributes & attr::directory) != 0;
      const bool b_dir = (b.attributes & attr::directory) != 0;
      return a_dir == b_dir ? 0 : a_dir ? -1 : 1;
    }
    default: return 0;
  }
}

}  // namespace

std::string apply_dir_switches(std::string_view text, DirOptions& options) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '/') return "Invalid switch - " + std::string(text.substr(i));
    ++i;
    const bool off = i < text.size() && text[i] == '-';
    if (off) ++i;
    if (i == text.size()) return "Invalid switch - /";
    const char letter = dos_upper(text[i++]);
    // The argument of /A and /O runs to the next switch.
    size_t end = text.find('/', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view argument = text.substr(i, end - i);
    if (!argument.empty() && argument.front() == ':') argument.remove_prefix(1);
    switch (letter) {
      case 'W': options.wide = !off; break;
      case 'P': options.pause = !off; break;
      case 'B': options.bare = !off; break;
      case 'S': options.subdirectories = !off; break;
      case 'L': options.lower = !off; break;
      case 'A': {
        options.any_attributes = !off;
        options.attributes_set = options.attributes_clear = 0;
        bool negate = false;
        for (char c : argument) {
          if (c == '-') {
            negate = true;
            continue;
          }
          const uint8_t bit = attribute_bit(dos_upper(c));
          if (bit == 0) return "Parameter format not correct - " + std::string(argument);
          (negate ? options.attributes_clear : options.attributes_set) |= bit;
          negate = false;
        }
        i = end;
        continue;
      }
      case 'O': {
        options.order.clear();
        if (off) {
          i = end;
          continue;
        }
        for (char c : argument) {
          const char key = dos_upper(c);
          if (key != '-' && std::string_view("NEDSG").find(key) == std::string_view::npos)
            return "Parameter format not correct - " + std::string(argument);
          options.order += key;
        }
        if (options.order.empty()) options.order = "GN";
        i = end;
        continue;
      }
      default: return "Invalid switch - /" + std::string(1, text[i - 1]);
    }
    if (i != end) return "Invalid switch - /" + std::string(text.substr(i - 1, end - i + 1));
  }
  return {};
}

bool dir_shows(const DirOptions& options, uint8_t attributes) {
  if (!options.any_attributes) return (attributes & (attr::hidden | attr::system)) == 0;
  return (attributes & options.attributes_set) == options.attributes_set &&
         (attributes & options.attributes_clear) == 0;
}

void sort_dir_entries(std::vector<FindRecord>& entries, std::string_view order) {
  if (order.empty()) return;
  struct Key {
    char key;
    bool reverse;
  };
  std::vector<Key> keys;
  for (size_t i = 0; i < order.size(); ++i) {
    const bool reverse = order[i] == '-';
    if (reverse && ++i == order.size()) break;
    keys.push_back({order[i], reverse});
  }
  // Entries come in name order, which a stable sort keeps for ties.
  std::stable_sort(entries.begin(), entries.end(), [&keys](const FindRecord& a, const FindRecord& b) {
    for (const Key& k : keys) {
      const int c = compare(a, b, k.key);
      if (c != 0) return k.reverse ? c > 0 : c < 0;
    }
    return false;
  });
}

}  // namespace dos::shell
