// The DOS environment block: "NAME=value" strings, each ending in NUL, one
// more NUL after the last, then the word 1 and the program's full path.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/memory/memory.h"

namespace dos {

// DOS keeps an environment within 32 KiB.
inline constexpr size_t kMaxEnvironmentBytes = 0x8000;

struct EnvironmentContents {
  std::vector<std::string> strings;
  std::string program_path;
};

// The block's bytes. Each string is taken up to a NUL in it; empty strings are
// left out (one would end the list early), and so are strings that would
// make the block larger than kMaxEnvironmentBytes.
std::vector<uint8_t> encode_environment(std::span<const std::string> strings,
                                        std::string_view program_path);

// Reads a block back, never past the end of `block`.
EnvironmentContents decode_environment(std::span<const uint8_t> block);

// Reads the block at `segment`: as far as its memory control block says when
// it has a valid one, never more than kMaxEnvironmentBytes. Segment 0 means no
// environment.
EnvironmentContents read_environment(Memory& memory, uint16_t segment);

}  // namespace dos
