/*
 * Copies the swap records within the simulated memory and converts the swap file's name between
 * its fixed field and a string.
 */
#include "launcher/swap_layout.h"

#include <algorithm>

namespace zymlan::launcher {
namespace {

// Runs upward byte by byte, so a target that overlaps the source from above would be filled with
// bytes already overwritten.
void copy_bytes(dos::Memory& memory, dos::FarPtr from, dos::FarPtr to, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) memory.write8(to.linear() + i, memory.read8(from.linear() + i));
}

}  // namespace

std::string SwapControl::swap_file_name() const {
  std::string out;
  for (uint16_t i = 0; i < kSwapFileNameSize - 1; ++i) {
    const uint8_t c = memory_.read8(field(static_cast<uint16_t>(kSwapFileName + i)));
    if (c == 0) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

void SwapControl::set_swap_file_name(const std::string& name) {
  const size_t length = std::min<size_t>(name.size(), kSwapFileNameSize - 1);
  // Writes the whole field: an 8-character name is followed by 73 zeros, leaving nothing of a
  // longer earlier name.
  for (uint16_t i = 0; i < kSwapFileNameSize; ++i) {
    memory_.write8(field(static_cast<uint16_t>(kSwapFileName + i)), i < length ? static_cast<uint8_t>(name[i]) : 0);
  }
}

void SwapControl::copy_to(dos::FarPtr to) const { copy_bytes(memory_, at_, to, kBytes); }
void BlockDescriptor::copy_to(dos::FarPtr to) const { copy_bytes(memory_, at_, to, kBytes); }

}  // namespace zymlan::launcher
