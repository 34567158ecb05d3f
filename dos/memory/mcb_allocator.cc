/*
 * Hands out, resizes and rejoins blocks by rewriting their headers in simulated memory. Requests
 * go through walk(), which checks a header before a visitor sees it; find() uses it to turn a
 * block segment into its header and predecessor. Growing and freeing rest on
 * absorb_following_free(), cutting to size on split(); both keep the chain free of gaps and its
 * 'Z' mark on the last block.
 */
#include "dos/memory/mcb_allocator.h"

#include <algorithm>

namespace dos {

namespace {

constexpr FarPtr first_mcb_word() {
  return FarPtr{kListOfLists.segment, static_cast<uint16_t>(kListOfLists.offset - 2)};
}

}  // namespace

McbAllocator::McbAllocator(Memory& memory, uint16_t top_segment)
    : memory_(memory), top_segment_(top_segment) {
  memory_.write16(first_mcb_word(), kFirstMcbSegment);
  Mcb first(memory_, kFirstMcbSegment);
  first.set_type(Mcb::kTypeLast);
  first.set_owner(Mcb::kOwnerFree);
  // One paragraph goes to the header itself: a top of 0xA000 gives a size of 0x9EFF.
  first.set_size(static_cast<uint16_t>(top_segment_ - kFirstMcbSegment - 1));
  first.set_name("");
}

uint16_t McbAllocator::first_mcb() const { return memory_.read16(first_mcb_word()); }

template <typename Visit>
Error McbAllocator::walk(Visit visit) const {
  uint32_t segment = first_mcb();
  // The next header lies at least one paragraph higher, even after a block of size 0, so the walk
  // cannot circle and must end.
  while (true) {
    if (segment >= top_segment_) return Error::memory_blocks_destroyed;
    Mcb mcb(memory_, static_cast<uint16_t>(segment));
    if (!mcb.is_valid() || mcb.next_segment() > top_segment_) {
      return Error::memory_blocks_destroyed;
    }
    // Type and size are read again after the visit, so a visitor may merge or split the block and
    // the walk goes on from its new end.
    if (!visit(mcb) || mcb.is_last()) return Error::none;
    segment = mcb.next_segment();
  }
}

Result<McbAllocator::Found> McbAllocator::find(uint16_t segment) const {
  Found found;
  bool hit = false;
  std::optional<uint16_t> previous;
  const Error error = walk([&](Mcb& mcb) {
    if (mcb.block_segment() == segment) {
      found = Found{mcb.segment(), previous};
      hit = true;
      return false;
    }
    previous = mcb.segment();
    // Segments rise along the chain, so once a block starts above the one sought there is no point
    // in going on.
    return mcb.block_segment() < segment;
  });
  if (error != Error::none) return Result<Found>::failure(error);
  if (!hit) return Result<Found>::failure(Error::invalid_block);
  return found;
}

Error McbAllocator::absorb_following_free(Mcb& mcb) {
  while (!mcb.is_last()) {
    // walk() has checked that the next header lies below the top.
    Mcb next(memory_, static_cast<uint16_t>(mcb.next_segment()));
    if (!next.is_valid() || next.next_segment() > top_segment_) {
      return Error::memory_blocks_destroyed;
    }
    if (!next.is_free()) break;
    // The header of the absorbed block becomes usable space too: 0x10 and 0x20 paragraphs make
    // 0x31.
    mcb.set_size(static_cast<uint16_t>(mcb.size() + 1 + next.size()));
    // Taking over the type moves a 'Z' onto the merged block, which also ends the loop.
    mcb.set_type(next.type());
  }
  return Error::none;
}

void McbAllocator::split(Mcb& mcb, uint16_t paragraphs) {
  // Equal sizes leave no paragraph for another header. With just one to spare, the rest is a free
  // block of size 0.
  if (mcb.size() <= paragraphs) return;
  Mcb rest(memory_, static_cast<uint16_t>(mcb.segment() + 1 + paragraphs));
  // Copied before mcb turns into 'M', so splitting the last block passes its 'Z' on to the rest.
  rest.set_type(mcb.type());
  rest.set_owner(Mcb::kOwnerFree);
  rest.set_size(static_cast<uint16_t>(mcb.size() - paragraphs - 1));
  rest.set_name("");
  mcb.set_type(Mcb::kTypeMore);
  mcb.set_size(paragraphs);
}

Result<uint16_t> McbAllocator::allocate(uint16_t paragraphs) {
  return allocate_for(current_psp_, paragraphs);
}

Result<uint16_t> McbAllocator::allocate_for(uint16_t owner, uint16_t paragraphs) {
  if (owner == Mcb::kOwnerFree) return Result<uint16_t>::failure(Error::invalid_argument);
  std::optional<uint16_t> granted;
  Error inner = Error::none;
  const Error error = walk([&](Mcb& mcb) {
    if (!mcb.is_free()) return true;
    // The merge stays in memory even if the block is still too small, so a refused request also
    // leaves adjacent free blocks joined.
    inner = absorb_following_free(mcb);
    if (inner != Error::none) return false;
    if (mcb.size() < paragraphs) return true;
    split(mcb, paragraphs);
    mcb.set_owner(owner);
    mcb.set_name("");
    granted = mcb.block_segment();
    return false;
  });
  if (error != Error::none) return Result<uint16_t>::failure(error);
  if (inner != Error::none) return Result<uint16_t>::failure(inner);
  if (!granted) return Result<uint16_t>::failure(Error::no_memory);
  return *granted;
}

Error McbAllocator::free_block(uint16_t segment) {
  const Result<Found> found = find(segment);
  if (!found.ok()) return found.error();
  Mcb mcb(memory_, found->mcb);
  // Cleared before merging, so the block stays free even when a broken header after it makes the
  // call return an error.
  mcb.set_owner(Mcb::kOwnerFree);
  if (const Error error = absorb_following_free(mcb); error != Error::none) return error;
  if (found->previous) {
    Mcb previous(memory_, *found->previous);
    // The predecessor absorbs this block like any free one that follows it.
    if (previous.is_free()) return absorb_following_free(previous);
  }
  return Error::none;
}

Result<uint16_t> McbAllocator::resize(uint16_t segment, uint16_t paragraphs) {
  const Result<Found> found = find(segment);
  if (!found.ok()) return Result<uint16_t>::failure(found.error());
  Mcb mcb(memory_, found->mcb);
  // Done for shrinking too, so the surplus joins the free space behind it: 0x20 paragraphs
  // followed by a free 0x10 become 0x31, and a cut to 0x08 leaves one free block of 0x28.
  if (const Error error = absorb_following_free(mcb); error != Error::none) {
    return Result<uint16_t>::failure(error);
  }
  if (mcb.size() < paragraphs) return Result<uint16_t>::failure(Error::no_memory);
  split(mcb, paragraphs);
  return paragraphs;
}

Result<uint16_t> McbAllocator::block_paragraphs(uint16_t segment) const {
  const Result<Found> found = find(segment);
  if (!found.ok()) return Result<uint16_t>::failure(found.error());
  return Mcb(memory_, found->mcb).size();
}

uint16_t McbAllocator::largest_free_paragraphs() const {
  // A run of adjacent free blocks counts as one, headers included, because
  // allocate() merges it before it measures.
  uint32_t largest = 0;
  // Optional rather than 0, because a free block of size 0 still starts a run: followed by one of
  // 5 it gives 6.
  std::optional<uint32_t> run;
  // The walk's error is dropped here: a broken chain yields the largest run met before the break.
  walk([&](Mcb& mcb) {
    if (mcb.is_free()) {
      run = run ? *run + 1 + mcb.size() : mcb.size();
      largest = std::max(largest, *run);
    } else {
      run.reset();
    }
    return true;
  });
  return static_cast<uint16_t>(std::min<uint32_t>(largest, 0xFFFF));
}

Result<std::vector<MemoryBlock>> McbAllocator::blocks() const {
  std::vector<MemoryBlock> found;
  const Error error = walk([&](Mcb& mcb) {
    found.push_back(MemoryBlock{mcb.segment(), mcb.type(), mcb.owner(), mcb.size(), mcb.name()});
    return true;
  });
  if (error != Error::none) return Result<std::vector<MemoryBlock>>::failure(error);
  return found;
}

}  // namespace dos
