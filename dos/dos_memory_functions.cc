// Memory blocks on the MCB chain.
#include "dos/dos_function_groups.h"
#include "dos/machine.h"

namespace dos {

void memory_functions(Machine& machine, Registers& regs) {
  McbAllocator& blocks = machine.arena().blocks;
  switch (regs.ah()) {
    case dos_function::kAllocate: {
      const Result<uint16_t> segment = blocks.allocate(regs.bx);
      if (segment.ok()) {
        regs.ax = *segment;
        return;
      }
      if (segment.error() == Error::no_memory) regs.bx = blocks.largest_free_paragraphs();
      fail(regs, segment.error());
      return;
    }
    case dos_function::kFree: {
      const Error error = blocks.free_block(regs.es);
      if (error != Error::none) fail(regs, error);
      return;
    }
    case dos_function::kResize: {
      const Result<uint16_t> size = blocks.resize(regs.es, regs.bx);
      if (size.ok()) return;
      if (size.error() == Error::no_memory) regs.bx = blocks.block_paragraphs(regs.es).value();
      fail(regs, size.error());
      return;
    }
    default:
      fail(regs, Error::invalid_argument);
      return;
  }
}

}  // namespace dos
