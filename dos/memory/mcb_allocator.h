// DOS memory allocation (functions 48h, 49h, 4Ah) on the chain of memory
// control blocks in the simulated memory, and the list of lists (52h) that
// tells where the chain starts.
//
// The chain itself is the only state: every operation walks it afresh from the
// first MCB recorded at the list of lists, so a program that edits MCBs in
// memory (as a swapper does) is seen by the next call. A chain whose headers
// are broken gives Error::memory_blocks_destroyed instead of being followed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/error.h"
#include "dos/memory/mcb.h"
#include "dos/memory/memory.h"
#include "dos/result.h"

namespace dos {

// One block of the chain as a walk finds it.
struct MemoryBlock {
  uint16_t mcb = 0;  // segment of the header
  uint8_t type = 0;
  uint16_t owner = 0;
  uint16_t paragraphs = 0;
  std::string name;

  uint16_t segment() const { return static_cast<uint16_t>(mcb + 1); }
  bool is_free() const { return owner == Mcb::kOwnerFree; }
};

class McbAllocator {
 public:
  // Makes the whole range from kFirstMcbSegment up to `top_segment` one free
  // block and records the chain start at the list of lists. `top_segment` must
  // lie above kFirstMcbSegment.
  McbAllocator(Memory& memory, uint16_t top_segment);

  // The end of conventional memory: no block reaches past it.
  uint16_t top_segment() const { return top_segment_; }
  // 52h: the list of lists. The word just before it holds the segment of the
  // first MCB.
  FarPtr list_of_lists() const { return kListOfLists; }
  uint16_t first_mcb() const;

  // 50h/51h: the PSP that new blocks are given to; DOS itself until a
  // program runs.
  uint16_t current_psp() const { return current_psp_; }
  void set_current_psp(uint16_t psp) { current_psp_ = psp; }

  // 48h: the first free block (adjacent free blocks taken together) that is
  // large enough, split to size and owned by the current PSP. Gives the
  // block's segment; Error::no_memory when none fits, and then
  // largest_free_paragraphs() is what DOS reports as available.
  Result<uint16_t> allocate(uint16_t paragraphs);
  // The same with an explicit owner, for blocks that DOS makes on behalf of a
  // program (its PSP and environment). Owner 0 would make the block free, so
  // it is refused with Error::invalid_argument.
  Result<uint16_t> allocate_for(uint16_t owner, uint16_t paragraphs);

  // 49h: frees the block at `segment` and merges it with free neighbours.
  // Error::invalid_block when no block of the chain starts there.
  Error free_block(uint16_t segment);

  // 4Ah: a smaller size splits the rest off as a free block; a larger one is
  // had in place by taking in the free blocks that follow. When those are not
  // enough the block is left as large as they make it, as DOS leaves it, and
  // the answer is Error::no_memory; block_paragraphs() then tells that
  // largest size. Gives the new size.
  Result<uint16_t> resize(uint16_t segment, uint16_t paragraphs);

  // Size of the block at `segment`, Error::invalid_block if there is none.
  Result<uint16_t> block_paragraphs(uint16_t segment) const;

  // The largest request that allocate() would grant now.
  uint16_t largest_free_paragraphs() const;

  // The chain in address order, for a memory survey.
  Result<std::vector<MemoryBlock>> blocks() const;

 private:
  struct Found {
    uint16_t mcb = 0;
    std::optional<uint16_t> previous;
  };

  // Calls `visit(Mcb&)` for each header in chain order while it returns true.
  // Error::memory_blocks_destroyed for a header that is not 'M' or 'Z' or a
  // block that reaches past the top.
  template <typename Visit>
  Error walk(Visit visit) const;
  Result<Found> find(uint16_t segment) const;
  // Takes the free blocks that directly follow `mcb` into it.
  Error absorb_following_free(Mcb& mcb);
  // Cuts `mcb` to `paragraphs`, the rest becoming a free block after it.
  void split(Mcb& mcb, uint16_t paragraphs);

  Memory& memory_;
  uint16_t top_segment_;
  uint16_t current_psp_ = Mcb::kOwnerDos;
};

}  // namespace dos
