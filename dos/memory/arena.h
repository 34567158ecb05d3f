// The simulated real-mode machine state that a running program sees: the
// address space, the MCB chain, the interrupt vectors, and the program's own
// PSP and environment block, laid out as DOS leaves them when it starts a
// program from the command interpreter:
//
//   0100h  COMMAND   the interpreter's PSP, its own parent
//          (env)     the program's environment block, owned by the program
//          <NAME>    the program block, PSP first, `program_paragraphs` long
//          free      up to `conventional_top`
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dos/memory/environment_block.h"
#include "dos/memory/interrupts.h"
#include "dos/memory/memory.h"
#include "dos/memory/mcb_allocator.h"
#include "dos/memory/psp.h"
#include "dos/result.h"

namespace dos {

struct ArenaOptions {
  // End of conventional memory; lower it for a short-memory run.
  uint16_t conventional_top = kConventionalTopSegment;
  // "NAME=value" strings, stored as given.
  std::vector<std::string> environment;
  // The program's full DOS path, as the environment block's last entry.
  std::string program_path;
  std::string command_tail;
  // The program block, PSP included; at least Psp::kParagraphs.
  uint16_t program_paragraphs = 0x0800;
};

// Bytes allocated from the chain: the block's segment and a view of exactly
// the bytes asked for.
struct ByteBlock {
  uint16_t segment = 0;
  std::span<uint8_t> bytes;
};

// Members refer to each other, so an Arena stays where it was built.
struct Arena {
  // Throws std::invalid_argument when the options do not leave room for the
  // layout above or `conventional_top` lies above 640 KiB.
  explicit Arena(const ArenaOptions& options);
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  Psp psp() { return Psp(memory, psp_segment); }
  Psp parent_psp() { return Psp(memory, parent_psp_segment); }
  EnvironmentContents read_environment() { return dos::read_environment(memory, psp().environment()); }

  // Allocates `count` bytes, rounded up to whole paragraphs, for the current
  // PSP. Error::no_memory when no block is large enough or the count exceeds
  // what a 16-bit paragraph count can hold.
  Result<ByteBlock> allocate_bytes(uint32_t count);
  // The largest byte count that allocate_bytes() would grant now.
  uint32_t largest_free_bytes() const;

  Memory memory;
  McbAllocator blocks;
  InterruptTable interrupts;
  uint16_t parent_psp_segment = 0;
  uint16_t psp_segment = 0;
};

}  // namespace dos
