#include "dos/memory/environment_block.h"

#include <algorithm>

#include "dos/memory/mcb.h"

namespace dos {

namespace {

constexpr uint16_t kPathCount = 1;

std::string_view up_to_nul(std::string_view text) {
  return text.substr(0, std::min(text.find('\0'), text.size()));
}

void append(std::vector<uint8_t>& block, std::string_view text) {
  block.insert(block.end(), text.begin(), text.end());
  block.push_back(0);
}

}  // namespace

std::vector<uint8_t> encode_environment(std::span<const std::string> strings,
                                        std::string_view program_path) {
  const std::string_view path = up_to_nul(program_path);
  // Room kept for the list's closing NUL, the count word and the path.
  const size_t trailer = 1 + 2 + path.size() + 1;
  std::vector<uint8_t> block;
  for (const std::string& string : strings) {
    const std::string_view text = up_to_nul(string);
    if (text.empty()) continue;
    if (block.size() + text.size() + 1 + trailer > kMaxEnvironmentBytes) continue;
    append(block, text);
  }
  // With no strings at all the list is still two NULs, so that a reader that
  // looks for the double NUL finds the count word after it.
  if (block.empty()) block.push_back(0);
  block.push_back(0);
  block.push_back(static_cast<uint8_t>(kPathCount));
  block.push_back(static_cast<uint8_t>(kPathCount >> 8));
  append(block, path);
  return block;
}

EnvironmentContents decode_environment(std::span<const uint8_t> block) {
  EnvironmentContents contents;
  const std::string_view text(reinterpret_cast<const char*>(block.data()), block.size());
  size_t at = 0;
  while (at < text.size() && text[at] != '\0') {
    const size_t end = std::min(text.find('\0', at), text.size());
    contents.strings.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  // The list's closing NUL; an empty list has two.
  at = contents.strings.empty() ? 2 : at + 1;
  if (at + 2 > text.size()) return contents;
  const uint16_t count = static_cast<uint16_t>(block[at] | (block[at + 1] << 8));
  at += 2;
  if (count == 0) return contents;
  contents.program_path = std::string(up_to_nul(text.substr(at)));
  return contents;
}

EnvironmentContents read_environment(Memory& memory, uint16_t segment) {
  if (segment == 0) return {};  // a program started without an environment
  size_t length = kMaxEnvironmentBytes;
  const Mcb mcb(memory, static_cast<uint16_t>(segment - 1));
  if (mcb.is_valid()) length = std::min(length, size_t{mcb.size()} * kParagraphBytes);
  return decode_environment(memory.bytes(segment, static_cast<uint32_t>(length)));
}

}  // namespace dos
