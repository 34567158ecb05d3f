/*
 * Gives up the program's memory around a child run and collects the child's result. The main block
 * and then the extra blocks pass through the session's current and next descriptors into the
 * store. The resident area is then filled with stubs, a copy of the control record and everything
 * EXEC needs, and resident_exec is called there. On return the results are read out of that area
 * before its old contents go back. Chain mode skips the store and the swap-in stub, since nothing
 * is restored.
 */
#include "launcher/swap_exec.h"

#include <algorithm>
#include <cstring>

#include "dos/memory/mcb.h"
#include "launcher/dos_calls.h"

namespace zymlan::launcher {
namespace {

using dos::FarPtr;

constexpr uint8_t kIret = 0xCF;
constexpr uint8_t kClosed = 0xFF;
constexpr uint16_t kStandardHandles = 5;
constexpr uint16_t kClosedHandle = 0xFFFF;
constexpr uint8_t kDivideErrorVector = 0;
constexpr uint8_t kSkipSeparators = 0x01;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kNoStore = 0x0101;  // as launch_swapped answers prepare_swap's -1

// memmove allows the two ranges to overlap, and the shorter span sets the count, so neither is
// overrun.
void copy(dos::Memory& memory, FarPtr from, FarPtr to, uint32_t bytes) {
  std::span<uint8_t> source = memory.bytes(from, bytes);
  std::span<uint8_t> target = memory.bytes(to, bytes);
  std::memmove(target.data(), source.data(), std::min(source.size(), target.size()));
}

void put_stub(dos::Memory& memory, FarPtr at, uint16_t routine) {
  const dos::HostRoutines::Stub stub = dos::HostRoutines::stub(routine);
  for (size_t i = 0; i < stub.size(); ++i) memory.write8(at.linear() + static_cast<uint32_t>(i), stub[i]);
}

// The base is the MCB, not the PSP, so the offset skips the MCB's paragraph as well as the
// resident ones. A block of 1000h paragraphs leaves 0FAAh to store.
void describe_main_block(SwapSession& session) {
  SwapControl control = session.control();
  const uint16_t size = dos::Mcb(session.machine.arena().memory, control.own_mcb()).size();
  session.current().set(control.own_mcb(), size, kMainBlockOffset, static_cast<uint16_t>(size - kResidentParagraphs),
                        control.extra_count());
}

// The next extra block from `search` on, into the next descriptor; false
// when the chain ends without one.
bool find_next_extra(SwapSession& session, uint32_t& search) {
  dos::Memory& memory = session.machine.arena().memory;
  SwapControl control = session.control();
  // The counter is wider than a segment, so a value past FFFFh ends the loop. It moves on before
  // the block is tested, so the next call resumes behind the block found.
  while (search < 0x10000) {
    const dos::Mcb mcb(memory, static_cast<uint16_t>(search));
    search = mcb.next_segment();
    if (mcb.segment() != control.own_mcb() && mcb.segment() != control.kept_mcb() && mcb.owner() == session.psp) {
      // An extra block is stored whole: offset 0 and size + 1 take in its MCB, so a block of 20h
      // paragraphs is stored as 21h.
      session.next().set(mcb.segment(), mcb.size(), 0, static_cast<uint16_t>(mcb.size() + 1),
                         static_cast<uint16_t>(session.current().following() - 1));
      return true;
    }
    if (mcb.type() != dos::Mcb::kTypeMore) return false;
  }
  return false;
}

// Steps 4 to 6: every block into the store.
uint16_t swap_out_all(SwapSession& session) {
  dos::Machine& machine = session.machine;
  SwapControl control = session.control();
  describe_main_block(session);
  session.ems_page = 0;
  session.ems_offset = SwapSession::kEmsPageParagraphs;
  session.xms_offset = 0;
  uint32_t search = control.first_extra_mcb();
  // The next block is looked up before the current one is written, then becomes the current one.
  // With two extra blocks `following` runs 2, 1, 0 and swap_out is called three times.
  for (;;) {
    if (session.current().following() != 0 && !find_next_extra(session, search)) {
      release_store(session);
      return swap_result::extra_block_vanished;
    }
    if (swap_out(session) != 0) return swap_result::store_write_failed;
    if (session.current().following() == 0) break;
    session.next().copy_to(session.current().address());
  }
  if (control.method() == store_method::file) {
    const bool closed = dos_close(machine, control.store_handle());
    // Recorded before the result is tested, so that release_store and the later resident copy of
    // the record do not see a stale handle.
    control.set_store_handle(kClosedHandle);
    if (!closed) {
      release_store(session);
      return swap_result::store_write_failed;
    }
  } else if (control.method() == store_method::ems) {
    ems_map(machine, control.store_handle(), 0xFFFF);
  }
  return 0;
}

}  // namespace

// The order of the steps matters. The save buffer lies in the main block, so it must be filled
// before the swap-out to reach the store, and the resident area may be overwritten only after
// both.
uint16_t swap_and_exec(SwapSession& session, const ResidentCode& code, uint16_t mode, const std::string& program_path,
                       const std::string& command_tail, uint16_t environment_length, FarPtr environment) {
  dos::Machine& machine = session.machine;
  dos::Memory& memory = machine.arena().memory;
  const uint16_t psp = session.psp;
  auto at = [psp](uint16_t offset) { return FarPtr{psp, offset}; };
  if (!session.code_above_resident_area()) return swap_result::code_inside_resident_area;
  if (!session.data_inside_program_block()) return kNoStore;
  if (command_tail.size() > dos::Psp::kMaxTailLength) return swap_result::tail_too_long;
  // A path too long for the area gives 0303h, the same word as an EXEC that failed with DOS error
  // 3.
  if (program_path.size() > kResidentPathLength) return swap_result::exec_failed | kPathNotFound;

  // 2. What the resident part will overwrite.
  copy(memory, at(resident::kSavedStart), session.data(swap_data::kSaveBuffer), resident::kSavedBytes);

  SwapControl control = session.control();
  const bool chain = (mode & method_bits::chain) != 0;
  if (chain) {
    // The low byte, kept negative also for a word like 8000h whose low
    // byte alone would read as a store method.
    control.set_method(static_cast<int8_t>((mode & 0xFF) | 0x80));
    control.set_own_mcb(static_cast<uint16_t>(psp - 1));
    control.set_environment_mcb(static_cast<uint16_t>(dos::Psp(memory, psp).environment() - 1));
    // Without a block of its own the child inherits ZYMLAN's environment, so that block is named
    // as kept; 0 names none.
    control.set_kept_mcb(environment_length == 0 ? control.environment_mcb() : 0);
    control.set_first_extra_mcb(first_mcb(machine, control.own_mcb()));
  } else if (const uint16_t failed = swap_out_all(session); failed != 0) {
    return failed;
  }

  // 7. The resident code.
  put_stub(memory, at(resident::kPrepareBlock), code.prepare_block);
  memory.write8(at(resident::kInterruptReturn), kIret);
  put_stub(memory, at(resident::kResidentExec), code.resident_exec);
  const int8_t method = control.method();
  // The negative method of chain mode also ends at the file routine here, but its stub is then not
  // installed.
  const uint16_t swap_in = method == store_method::ems   ? code.swap_in_ems
                           : method == store_method::xms ? code.swap_in_xms
                                                         : code.swap_in_file;
  if (!chain) put_stub(memory, at(resident::kSwapIn), swap_in);

  // 8. Its data.
  if (!chain) describe_main_block(session);
  control.copy_to(at(resident::kControl));
  // The swap-out loop ends with the last block in the current descriptor, so the main block had to
  // be described again before this copy.
  session.current().copy_to(at(resident::kDescriptor));
  memory.write16(at(resident::kPrepareBlockAddress), resident::kPrepareBlock);
  memory.write16(at(resident::kExecResult), 0);
  memory.write16(at(resident::kExecFlags), 0);

  // 9. The child inherits only the five standard handles.
  copy(memory, at(dos::Psp::kHandleTableOffset), at(resident::kSavedJobFileTable), dos::Psp::kHandleTableLength);
  memory.write16(at(resident::kSavedHandleCount), memory.read16(at(dos::Psp::kHandleCountOffset)));
  memory.write16(at(dos::Psp::kHandleCountOffset), dos::Psp::kHandleTableLength);
  copy(memory, at(dos::Psp::kHandlePointerOffset), at(resident::kSavedHandlePointer), 4);
  // Read before the pointer is redirected: a table moved out of the PSP can be found only through
  // the old pointer. Its first five entries are then brought into the PSP.
  const FarPtr table = dos::Psp(memory, psp).handle_table();
  if (table != at(dos::Psp::kHandleTableOffset) && machine.dos_version().major >= 3) {
    memory.write16(at(dos::Psp::kHandlePointerOffset), dos::Psp::kHandleTableOffset);
    memory.write16(at(dos::Psp::kHandlePointerOffset + 2), psp);
    copy(memory, table, at(dos::Psp::kHandleTableOffset), kStandardHandles);
  }
  // Entries 5 to 19 are closed in the PSP's table only; the files themselves stay open, and the
  // old entries were saved above.
  for (uint16_t i = kStandardHandles; i < dos::Psp::kHandleTableLength; ++i)
    memory.write8(at(static_cast<uint16_t>(dos::Psp::kHandleTableOffset + i)), kClosed);

  // 10. The EXEC block and ZYMLAN's own empty tail.
  memory.write16(at(resident::kExecBlock), 0);
  memory.write16(at(resident::kExecBlock + 2), resident::kTail);
  memory.write16(at(resident::kExecBlock + 4), psp);
  memory.write16(at(resident::kExecBlock + 6), resident::kFcb1);
  memory.write16(at(resident::kExecBlock + 8), psp);
  memory.write16(at(resident::kExecBlock + 10), resident::kFcb2);
  memory.write16(at(resident::kExecBlock + 12), psp);
  memory.write8(at(resident::kOwnTail), 0);
  memory.write8(at(resident::kOwnTail + 1), '\r');

  // 12. The tail (before 11, so that the FCBs are parsed from it in place).
  memory.write8(at(resident::kTail), static_cast<uint8_t>(command_tail.size()));
  // The length byte does not count the closing carriage return. At the limit of 126 characters the
  // tail takes 1 + 126 + 1 = 128 bytes, which ends just below 0182h.
  for (size_t i = 0; i < command_tail.size(); ++i)
    memory.write8(at(static_cast<uint16_t>(resident::kTail + 1 + i)), static_cast<uint8_t>(command_tail[i]));
  memory.write8(at(static_cast<uint16_t>(resident::kTail + 1 + command_tail.size())), '\r');
  // 11. The two FCBs.
  for (uint16_t i = 0; i < 32; ++i) memory.write8(at(static_cast<uint16_t>(resident::kFcb1 + i)), 0);
  dos::Registers parse;
  parse.ax = dos::function_ax(dos::dos_function::kParseFileName, kSkipSeparators);
  parse.ds = psp;
  parse.si = resident::kTail + 1;
  parse.es = psp;
  parse.di = resident::kFcb1;
  parse = int21(machine, parse);
  parse.ax = dos::function_ax(dos::dos_function::kParseFileName, kSkipSeparators);
  // DOS returned SI behind the first name, and `parse` kept it, so this call goes on from there. A
  // tail of "A.TXT B.TXT" puts B.TXT into the second FCB.
  parse.di = resident::kFcb2;
  int21(machine, parse);

  // 13. The program.
  for (size_t i = 0; i <= program_path.size(); ++i)
    memory.write8(at(static_cast<uint16_t>(resident::kProgramPath + i)),
                  i < program_path.size() ? static_cast<uint8_t>(program_path[i]) : 0);

  // 14. The size while the child runs.
  uint16_t size = kResidentParagraphs;
  uint16_t words = 0;
  if (environment_length != 0) {
    // Replaces the 0 that means inheriting: the child's environment will lie directly above the
    // resident paragraphs.
    memory.write16(at(resident::kExecBlock), static_cast<uint16_t>(psp + kResidentParagraphs));
    // Bytes round up to words, and words to paragraphs: 160 bytes give 80 words and 10 paragraphs,
    // so the block shrinks to 60h instead of 56h.
    words = static_cast<uint16_t>((environment_length + 1u) / 2);
    size = static_cast<uint16_t>(size + (words + 7u) / 8);
  }

  // 15. The caller's stack address: where the return point finds its data.
  const FarPtr frame = session.data(swap_data::kSaveBuffer);
  // The segment comes first here, the reverse of the divide vector below; the return point reads
  // both back in the same orders.
  memory.write16(at(resident::kCallerStack), frame.segment);
  memory.write16(at(resident::kCallerStack + 2), frame.offset);
  memory.write16(at(resident::kStackPointer), resident::kStackTop - 4);

  // 16. Divide errors meet an IRET while ZYMLAN's handler is away.
  dos::InterruptTable& vectors = machine.arena().interrupts;
  const FarPtr divide = vectors.get_vector(kDivideErrorVector);
  memory.write16(at(resident::kDivideVector), divide.offset);
  memory.write16(at(resident::kDivideVector + 2), divide.segment);
  // The IRET byte was written with the stubs, so the vector never points at anything else.
  vectors.set_vector(kDivideErrorVector, at(resident::kInterruptReturn));

  // 17. Into the resident part; it comes back here after the swap-in.
  dos::Registers regs;
  regs.ds = psp;
  regs.cx = words;
  regs.es = environment.segment;
  regs.si = environment.offset;
  regs.dx = size;
  // In chain mode the process ends inside this call. Otherwise the main block, with the save
  // buffer in it, is back in memory when it returns.
  machine.call_far(at(resident::kResidentExec), regs);

  // The return point: its data through the saved stack address.
  const FarPtr back{memory.read16(at(resident::kCallerStack)), memory.read16(at(resident::kCallerStack + 2))};
  // The vector and the EXEC results must be read before the copy below, which overwrites the
  // fields that hold them.
  vectors.set_vector(kDivideErrorVector,
                     FarPtr{memory.read16(at(resident::kDivideVector + 2)), memory.read16(at(resident::kDivideVector))});
  const uint16_t exec_result = memory.read16(at(resident::kExecResult));
  const bool exec_failed = (memory.read16(at(resident::kExecFlags)) & dos::Registers::kCarryFlag) != 0;
  copy(memory, back, at(resident::kSavedStart), resident::kSavedBytes);
  // Only the low byte of the DOS error is kept: error 2, file not found, becomes 0302h.
  if (exec_failed) return static_cast<uint16_t>(swap_result::exec_failed | (exec_result & 0xFF));
  dos::Registers rc;
  rc.ax = dos::function_ax(dos::dos_function::kReturnCode);
  // DOS gives out a child's return code only once, so it is asked for here and handed straight to
  // the caller.
  return int21(machine, rc).ax;
}

}  // namespace zymlan::launcher
