/*
 * Carries a launch through the time when the program's memory is given up: it frees the blocks,
 * runs the child, and reads the memory back from EMS, XMS or a file. install_resident_code
 * registers the routines with the machine; resident_exec reaches the swap-in by a far call into
 * the resident area, and swap_in calls prepare_block for each block after the first. They share no
 * C++ state: what they need lies in the area of the PSP passed in DS, or in registers. Once memory
 * cannot be restored, the process ends with kMemoryLostExitCode.
 */
#include "launcher/resident.h"

#include <cstring>

#include "dos/memory/mcb.h"
#include "launcher/dos_calls.h"
#include "launcher/swap_layout.h"
#include "launcher/swap_store.h"

namespace zymlan::launcher {
namespace {

using dos::FarPtr;
using dos::Mcb;

constexpr uint16_t kClosedHandle = 0xFFFF;

// The resident area of the PSP in DS.
struct Area {
  dos::Machine& machine;
  uint16_t psp;

  dos::Memory& memory() { return machine.arena().memory; }
  FarPtr at(uint16_t offset) const { return {psp, offset}; }
  SwapControl control() { return SwapControl(memory(), at(resident::kControl)); }
  BlockDescriptor descriptor() { return BlockDescriptor(memory(), at(resident::kDescriptor)); }
  FarPtr swap_file_name() const {
    return at(static_cast<uint16_t>(resident::kControl + SwapControl::kSwapFileName));
  }

  // Callers rely on this not returning and have no code for that case; the throw keeps the promise
  // even if the DOS call comes back.
  [[noreturn]] void end_process(uint8_t code) {
    dos::Registers regs;
    regs.ax = dos::function_ax(dos::dos_function::kExit, code);
    int21(machine, regs);
    throw dos::ProgramExit{code};  // 4Ch does not come back
  }
  // The ranges may overlap, and the shorter of the two spans sets the length.
  void copy(FarPtr from, FarPtr to, uint32_t bytes) {
    std::span<uint8_t> source = memory().bytes(from, bytes);
    std::span<uint8_t> target = memory().bytes(to, bytes);
    std::memmove(target.data(), source.data(), std::min(source.size(), target.size()));
  }
};

// A store being read back, in the order it was written.
class StoreReader {
 public:
  // The order of calls is open, then the reads, then release. There is no seeking: each reader
  // keeps its own position, so the reads must ask for the same pieces in the same order as they
  // were stored.
  virtual ~StoreReader() = default;
  virtual bool open() { return true; }
  // `paragraphs` into memory from `to` on.
  virtual bool read(FarPtr to, uint32_t paragraphs) = 0;
  // Releases the store (also after a failed read).
  virtual void release() = 0;
};

// Reads through the page frame, mapping one logical page at a time. offset_ starts at a full page,
// so the first read maps page 0, and it is kept between reads because a piece may begin in the
// middle of a page.
class EmsReader : public StoreReader {
 public:
  explicit EmsReader(Area& area) : area_(area), control_(area.control()) {}
  bool read(FarPtr to, uint32_t paragraphs) override {
    while (paragraphs > 0) {
      if (offset_ == SwapSession::kEmsPageParagraphs) {
        if (!ems_map(area_.machine, control_.store_handle(), page_++)) return false;
        offset_ = 0;
      }
      // Stops at the end of the mapped page. With pages of 1024 paragraphs and offset_ at 1000, a
      // read of 100 takes 24 here and 76 from the next page.
      const uint32_t piece = std::min<uint32_t>(paragraphs, SwapSession::kEmsPageParagraphs - offset_);
      area_.copy({control_.ems_frame(), static_cast<uint16_t>(offset_ * dos::kParagraphBytes)}, to,
                 piece * dos::kParagraphBytes);
      // The segment moves and the offset stays, so a long read cannot wrap at 64K.
      to.segment = static_cast<uint16_t>(to.segment + piece);
      offset_ = static_cast<uint16_t>(offset_ + piece);
      paragraphs -= piece;
    }
    return true;
  }
  void release() override { ems_release(area_.machine, control_.store_handle()); }

 private:
  Area& area_;
  SwapControl control_;
  uint16_t page_ = 0;
  uint16_t offset_ = SwapSession::kEmsPageParagraphs;
};

class XmsReader : public StoreReader {
 public:
  explicit XmsReader(Area& area) : area_(area), control_(area.control()) {}
  bool read(FarPtr to, uint32_t paragraphs) override {
    const uint32_t length = paragraphs * dos::kParagraphBytes;
    const FarPtr move_at = area_.at(resident::kXmsMove);
    // The move structure is built in the resident area, where the driver finds it through DS:SI.
    // Destination handle 0 makes the last field a segment:offset address in conventional memory
    // instead of an offset into a block.
    dos::XmsMove{length, control_.store_handle(), offset_, 0, uint32_t{to.segment} << 16 | to.offset}.write(
        area_.memory(), move_at);
    dos::Registers regs;
    regs.ax = dos::function_ax(dos::xms_function::kMove);
    regs.ds = move_at.segment;
    regs.si = move_at.offset;
    // The driver reports failure with AX = 0, and the position then stays where it was.
    if (xms_call(area_.machine, control_.xms_entry(), regs).ax == 0) return false;
    offset_ += length;
    return true;
  }
  void release() override { xms_free(area_.machine, control_.xms_entry(), control_.store_handle()); }

 private:
  Area& area_;
  SwapControl control_;
  uint32_t offset_ = 0;
};

class FileReader : public StoreReader {
 public:
  explicit FileReader(Area& area) : area_(area) {}
  // The file is opened anew by the name kept in the resident area.
  bool open() override {
    dos::Registers regs;
    regs.ax = dos::function_ax(dos::dos_function::kOpen);  // to read
    regs.ds = area_.swap_file_name().segment;
    regs.dx = area_.swap_file_name().offset;
    const dos::Registers opened = int21(area_.machine, regs);
    if (opened.carry()) return false;
    handle_ = opened.ax;
    return true;
  }
  bool read(FarPtr to, uint32_t paragraphs) override {
    while (paragraphs > 0) {
      // A piece must stay below 4096 paragraphs, since 4096 * 16 would become 0 in the 16-bit byte
      // count.
      const uint16_t piece = file_piece(static_cast<uint16_t>(paragraphs));
      if (!dos_read(area_.machine, handle_, to, static_cast<uint16_t>(piece * dos::kParagraphBytes))) return false;
      to.segment = static_cast<uint16_t>(to.segment + piece);
      paragraphs -= piece;
    }
    return true;
  }
  // Also works after a failed open: there is no handle to close then, but the file is still
  // deleted. Closing comes before deleting.
  void release() override {
    if (handle_ != kClosedHandle) dos_close(area_.machine, handle_);
    handle_ = kClosedHandle;
    dos_delete(area_.machine, area_.swap_file_name());
  }

 private:
  Area& area_;
  uint16_t handle_ = kClosedHandle;
};

// Makes the memory at the descriptor's base free and block_size large, as
// described in the header; `scan` is a header at or below it.
bool prepare_block(Area& area, uint16_t& scan) {
  dos::Memory& memory = area.memory();
  const BlockDescriptor descriptor = area.descriptor();
  const uint16_t target = descriptor.base();
  const uint16_t wanted = descriptor.block_size();
  // The chain links only upward, so a target below the scan cannot be reached. Blocks must
  // therefore be restored in ascending order.
  if (scan > target) return false;
  while (scan != target) {
    const uint32_t next = Mcb(memory, scan).next_segment();
    // Compared in 32 bits, before the cast could wrap a segment past 0xFFFF.
    if (next > target) break;
    scan = static_cast<uint16_t>(next);
  }
  if (scan != target) {  // the target lies inside the block at scan: split it
    Mcb outer(memory, scan);
    if (!outer.is_free()) return false;
    const uint8_t old_type = outer.type();
    const uint16_t old_size = outer.size();
    // A header at 2000h with size 0FFFh and a target of 2800h give 7FFh below and 7FFh above, the
    // target's header taking the paragraph between. The upper part inherits the old type, so an
    // end-of-chain mark moves up with it.
    const uint16_t below = static_cast<uint16_t>(target - scan - 1);
    outer.set_type(Mcb::kTypeMore);
    outer.set_size(below);
    Mcb inner(memory, target);
    inner.set_type(old_type);
    inner.set_owner(Mcb::kOwnerFree);
    inner.set_size(static_cast<uint16_t>(old_size - below - 1));
  }
  Mcb block(memory, target);
  if (!block.is_free()) return false;
  // Joins the free blocks above until the size suffices. The header taken in becomes usable
  // memory, hence the + 1: 100h and 50h make 151h. The neighbour's type comes along, so the chain
  // still ends where it did.
  while (block.size() < wanted) {
    if (block.type() != Mcb::kTypeMore) return false;
    const Mcb next(memory, static_cast<uint16_t>(block.next_segment()));
    if (!next.is_free()) return false;
    block.set_size(static_cast<uint16_t>(block.size() + next.size() + 1));
    block.set_type(next.type());
  }
  // Cuts off the surplus as a free block of its own: 151h with 100h wanted leaves a header at
  // target + 101h and a size of 50h. A surplus of one paragraph gives a free block of size 0.
  if (block.size() > wanted) {
    Mcb rest(memory, static_cast<uint16_t>(target + wanted + 1));
    rest.set_type(block.type());
    rest.set_owner(Mcb::kOwnerFree);
    rest.set_size(static_cast<uint16_t>(block.size() - wanted - 1));
    block.set_type(Mcb::kTypeMore);
    block.set_size(wanted);
  }
  block.set_owner(area.psp);  // the stored header takes its place right after
  // Handed back so that the next block's search goes on from here.
  scan = target;
  // Undoes the zero that resident_exec put into the PSP when it freed this block; the environment
  // begins one paragraph after its header.
  if (target == area.control().environment_mcb()) {
    dos::Psp(memory, area.psp).set_environment(static_cast<uint16_t>(target + 1));
  }
  return true;
}

// The store holds the first block's image, then for each further block a one-paragraph descriptor
// followed by its image. The first image needs no prepare_block, because resident_exec has already
// regrown that block.
void swap_in(Area& area, StoreReader& store) {
  // The store is released first, as end_process does not come back to do it.
  auto lost = [&] {
    store.release();
    area.end_process(kMemoryLostExitCode);
  };
  if (!store.open()) lost();
  BlockDescriptor descriptor = area.descriptor();
  // The prepare_block scan starts at DOS's first MCB: a header that is
  // there whatever the child did to the memory, and below every block.
  dos::Registers regs;
  regs.ds = area.psp;
  regs.bp = first_mcb(area.machine, area.control().first_extra_mcb());
  for (;;) {
    if (!store.read(descriptor.source(), descriptor.paragraphs())) lost();
    // The descriptor in memory describes the image just read; a following() of 0 marks the last
    // one.
    if (descriptor.following() == 0) break;
    // The next descriptor overwrites the present one in place, so prepare_block and the next round
    // both work from the new values.
    if (!store.read(descriptor.address(), 1)) lost();
    const FarPtr prepare{area.psp, area.memory().read16(area.at(resident::kPrepareBlockAddress))};
    // regs lives across the rounds: BP carries the scan position from one call to the next, and a
    // set carry means that the block could not be made.
    if (!area.machine.call_far(prepare, regs) || regs.carry()) lost();
  }
  store.release();
}

}  // namespace

// The routines capture the machine by reference, so it must outlive them. Area and reader are
// built anew at each call, so every swap-in starts at the beginning of its store.
ResidentCode install_resident_code(dos::Machine& machine) {
  dos::HostRoutines& routines = machine.routines();
  ResidentCode code;
  // Takes the PSP in DS and the scan header in BP, and returns the new scan in BP and failure in
  // the carry flag.
  code.prepare_block = routines.install([&machine](dos::Registers& regs) {
    Area area{machine, regs.ds};
    uint16_t scan = regs.bp;
    regs.set_carry(!prepare_block(area, scan));
    regs.bp = scan;
  });
  code.swap_in_ems = routines.install([&machine](dos::Registers& regs) {
    Area area{machine, regs.ds};
    EmsReader store(area);
    swap_in(area, store);
  });
  code.swap_in_xms = routines.install([&machine](dos::Registers& regs) {
    Area area{machine, regs.ds};
    XmsReader store(area);
    swap_in(area, store);
  });
  code.swap_in_file = routines.install([&machine](dos::Registers& regs) {
    Area area{machine, regs.ds};
    FileReader store(area);
    swap_in(area, store);
  });
  // Takes the PSP in DS, the environment at ES:SI with its length in words in CX, and the
  // paragraphs to keep in DX. The environment is copied before any memory is given up, because its
  // source may lie in what is freed next.
  code.resident_exec = routines.install([&machine](dos::Registers& regs) {
    Area area{machine, regs.ds};
    dos::Memory& memory = area.memory();
    const uint16_t psp = area.psp;
    // 1. The environment for the child, right after the resident area.
    area.copy({regs.es, regs.si}, area.at(resident::kEnd), uint32_t{regs.cx} * 2);
    // 2. Shrink; the answer does not matter.
    dos::Registers call;
    call.ax = dos::function_ax(dos::dos_function::kResize);
    call.es = psp;
    call.bx = regs.dx;
    int21(machine, call);
    // 3. Free the other blocks.
    SwapControl control = area.control();
    if (control.first_extra_mcb() != 0) {
      // The 32-bit counter lets a step past 0xFFFF end the loop instead of wrapping to low memory.
      for (uint32_t segment = control.first_extra_mcb(); segment < 0x10000;) {
        const Mcb mcb(memory, static_cast<uint16_t>(segment));
        // Type and successor are read before the block is freed, since DOS may change the header
        // after that.
        const uint8_t type = mcb.type();
        const uint32_t next = mcb.next_segment();
        // The program's own block, the kept block and blocks of other owners stay.
        if (mcb.segment() != control.own_mcb() && mcb.segment() != control.kept_mcb() && mcb.owner() == psp) {
          // The PSP must not go on naming a freed block; prepare_block sets the field again.
          if (mcb.segment() == control.environment_mcb()) dos::Psp(memory, psp).set_environment(0);
          call = {};
          call.ax = dos::function_ax(dos::dos_function::kFree);
          call.es = mcb.block_segment();
          int21(machine, call);
        }
        if (type != Mcb::kTypeMore) break;
        segment = next;
      }
    }
    // 4. The child.
    call = {};
    call.ax = dos::function_ax(dos::dos_function::kExec);
    call.ds = psp;
    call.dx = resident::kProgramPath;
    call.es = psp;
    call.bx = resident::kExecBlock;
    const dos::Registers exec = int21(machine, call);
    // 5. and 6.
    memory.write16(area.at(resident::kExecResult), exec.ax);
    memory.write16(area.at(resident::kExecFlags), exec.flags);
    // The handle table is put back before the swap-in, because opening the swap file takes an
    // entry in it.
    area.copy(area.at(resident::kSavedJobFileTable), area.at(dos::Psp::kHandleTableOffset),
              dos::Psp::kHandleTableLength);
    // Six bytes: the handle count and the far pointer to the table that follows it in the PSP.
    area.copy(area.at(resident::kSavedHandleCount), area.at(dos::Psp::kHandleCountOffset), 6);
    // 7. Chain mode ends here.
    if (control.method() < 0) {
      // If the child could not be started, the low byte of the DOS error becomes the exit code;
      // otherwise the child's own code is fetched and passed on.
      if (exec.carry()) area.end_process(static_cast<uint8_t>(exec.ax));
      call = {};
      call.ax = dos::function_ax(dos::dos_function::kReturnCode);
      area.end_process(int21(machine, call).al());
    }
    // 8. Regrow, then the swap-in.
    call = {};
    call.ax = dos::function_ax(dos::dos_function::kResize);
    call.es = psp;
    // The descriptor still describes the first block here, and its full size must be back before
    // the image is read into it.
    call.bx = area.descriptor().block_size();
    if (int21(machine, call).carry()) area.end_process(kMemoryLostExitCode);
    dos::Registers swap_regs;
    swap_regs.ds = psp;
    if (!machine.call_far(area.at(resident::kSwapIn), swap_regs)) area.end_process(kMemoryLostExitCode);
  });
  return code;
}

}  // namespace zymlan::launcher
