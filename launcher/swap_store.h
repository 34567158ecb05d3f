// The swap store: which kind of store a method word allows and can have,
// the survey of the memory to store, the store's allocation and the
// writing of each block into it.
//
// The store is one stream of paragraphs: the main block's memory, then for
// each extra block in chain order its descriptor (one paragraph) and its
// memory with its MCB. In expanded memory the stream fills 16 KiB logical
// pages one after the other through physical page 0, no paragraph
// straddling two pages; in extended memory and in the file it starts at
// offset 0.
#pragma once

#include <cstdint>
#include <string>

#include "dos/machine.h"
#include "launcher/swap_layout.h"

namespace zymlan::launcher {

// What the swap-out routines do not keep in the simulated memory: where
// the launcher's records lie and the store's write position.
struct SwapSession {
  SwapSession(dos::Machine& m, SwapPlacement p = {})
      : machine(m), psp(m.arena().blocks.current_psp()), placement(p) {}

  dos::Machine& machine;
  uint16_t psp;
  SwapPlacement placement;
  uint16_t ems_page = 0;
  uint16_t ems_offset = kEmsPageParagraphs;  // the first page still to map
  uint32_t xms_offset = 0;

  static constexpr uint16_t kEmsPageParagraphs = 1024;

  dos::FarPtr data(uint16_t offset) const {
    return {static_cast<uint16_t>(psp + placement.data_paragraph), offset};
  }
  SwapControl control() { return SwapControl(machine.arena().memory, data(swap_data::kControl)); }
  BlockDescriptor current() { return BlockDescriptor(machine.arena().memory, data(swap_data::kCurrent)); }
  BlockDescriptor next() { return BlockDescriptor(machine.arena().memory, data(swap_data::kNext)); }
  uint16_t code_segment() const { return static_cast<uint16_t>(psp + placement.code_paragraph); }
  // Whether the swapping code lies above the resident area.
  bool code_above_resident_area() const { return code_segment() > psp + kResidentParagraphs; }
  // Whether the launcher's data lies inside the program block, as the
  // program's data segment does.
  bool data_inside_program_block() const;
};

// Result of a failed swap-out: the store has been released.
constexpr uint16_t kStoreWriteFailed = 0x0502;

// The segment of the first MCB of DOS's chain (from the list of lists), or
// `fallback` when that does not look like one.
uint16_t first_mcb(dos::Machine& machine, uint16_t fallback);

// Fills SwapControl and allocates the store. `swap_file_path` is the full
// name to create, or with bit 0x0080 the directory (ending in a backslash)
// in which DOS makes up a name. Returns the method (1, 2 or 4), -1 when no
// store could be had, or -2 when the swapping code lies inside the
// resident area; the same is SwapControl's method.
int8_t prepare_swap(SwapSession& session, uint16_t method_word, const std::string& swap_file_path);

// Write the current descriptor's block at the cursor, then the next
// descriptor when more blocks follow. 0, or kStoreWriteFailed after
// releasing the store.
uint16_t swap_out_ems(SwapSession& session);
uint16_t swap_out_xms(SwapSession& session);
uint16_t swap_out_file(SwapSession& session);
// The routine of SwapControl's method.
uint16_t swap_out(SwapSession& session);

// Releases the store of SwapControl's method: expanded memory deallocated,
// extended memory freed, the file closed (unless its handle is FFFFh) and
// deleted.
void release_store(SwapSession& session);

// Pieces in which a block goes to the file: all that is left when it is at
// most 0x8FF paragraphs, else 0x800.
constexpr uint16_t kFilePieceLimit = 0x08FF;
constexpr uint16_t kFilePiece = 0x0800;
constexpr uint16_t file_piece(uint16_t remaining) {
  return remaining <= kFilePieceLimit ? remaining : kFilePiece;
}

}  // namespace zymlan::launcher
