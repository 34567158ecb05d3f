/*
 * Picks a store for the program's memory, allocates it and copies the memory in, block by block.
 * prepare_swap notes the MCBs in SwapControl, has survey total the paragraphs, then tries the
 * allowed kinds of store until one can be had for that total. swap_out goes by the method noted
 * there and writes one block per call, carrying on at the cursor in SwapSession or at the file's
 * own position. So prepare_swap must have succeeded first, and the blocks must come in chain
 * order. A failed write releases the store, which ends the sequence.
 */
#include "launcher/swap_store.h"

#include <cstring>

#include "dos/memory/mcb.h"
#include "launcher/dos_calls.h"

namespace zymlan::launcher {
namespace {

constexpr char kEmsDeviceName[] = "EMMXXXX0";
// A DOS device header holds its name at offset 10, after the link, the attributes and the two
// entry points.
constexpr uint16_t kEmsNameOffset = 10;
// The version comes in BCD, so 0x30 is 3.0.
constexpr uint8_t kEmsLeastVersion = 0x30;
constexpr uint16_t kParagraphsPerKiB = 64;
constexpr uint8_t kXmsInstalled = 0x80;
// Marks the file as already closed, so that release_store only deletes it.
constexpr uint16_t kClosedHandle = 0xFFFF;
constexpr uint8_t kReserveByte = 0;

// Copies whole paragraphs and stops at the end of the shorter span; memmove allows the two ranges
// to overlap.
void copy_paragraphs(dos::Memory& memory, dos::FarPtr from, dos::FarPtr to, uint32_t paragraphs) {
  const uint32_t bytes = paragraphs * dos::kParagraphBytes;
  std::span<uint8_t> source = memory.bytes(from, bytes);
  std::span<uint8_t> target = memory.bytes(to, bytes);
  std::memmove(target.data(), source.data(), std::min(source.size(), target.size()));
}

// Survey: extra blocks and the store's size in paragraphs.
uint32_t survey(SwapSession& session, uint16_t start) {
  dos::Memory& memory = session.machine.arena().memory;
  SwapControl control = session.control();
  // The first kResidentParagraphs of the program block are not stored, so they come off its size.
  uint32_t total = dos::Mcb(memory, control.own_mcb()).size() - uint32_t{kResidentParagraphs};
  uint16_t count = 0;
  uint16_t first = 0;
  for (uint32_t segment = start; segment < 0x10000;) {
    const dos::Mcb mcb(memory, static_cast<uint16_t>(segment));
    // The program block is already in the total and a kept environment stays where it is; of the
    // rest only blocks owned by this PSP count.
    if (mcb.segment() != control.own_mcb() && mcb.segment() != control.kept_mcb() &&
        mcb.owner() == session.psp) {
      ++count;
      // One paragraph for the block's descriptor and one for its MCB: a block of 100 paragraphs
      // takes 102 in the store.
      total += mcb.size() + 2u;
      if (first == 0) first = mcb.segment();
    }
    // Tested after the counting, so that the last block of the chain is counted too.
    if (mcb.type() != dos::Mcb::kTypeMore) break;
    segment = mcb.next_segment();
  }
  control.set_extra_count(count);
  control.set_first_extra_mcb(first);
  return total;
}

bool try_ems(SwapSession& session, uint32_t total) {
  dos::Machine& machine = session.machine;
  dos::Registers regs;
  // Only the segment of the vector matters: the expanded memory driver's device header starts at
  // offset 0 of it. The name is compared before the first int 67h, because without a driver that
  // vector may lead anywhere.
  regs.ax = dos::function_ax(dos::dos_function::kGetVector, dos::EmsManager::kVector);
  const dos::Registers vector = int21(machine, regs);
  for (uint16_t i = 0; i < sizeof kEmsDeviceName - 1; ++i) {
    if (machine.arena().memory.read8(vector.es, static_cast<uint16_t>(kEmsNameOffset + i)) !=
        static_cast<uint8_t>(kEmsDeviceName[i]))
      return false;
  }
  regs = {};
  regs.ax = dos::function_ax(dos::ems_function::kStatus);
  if (int67(machine, regs).ah() != 0) return false;
  regs.ax = dos::function_ax(dos::ems_function::kVersion);
  const dos::Registers version = int67(machine, regs);
  if (version.ah() != 0 || version.al() < kEmsLeastVersion) return false;
  // Asked before the allocation, so that a failure here leaves no handle to give back.
  regs.ax = dos::function_ax(dos::ems_function::kFrameSegment);
  const dos::Registers frame = int67(machine, regs);
  if (frame.ah() != 0) return false;
  regs.ax = dos::function_ax(dos::ems_function::kAllocate);
  // Rounds up to whole 16 KiB pages: 1024 paragraphs take 1 page, 1025 take 2.
  regs.bx = static_cast<uint16_t>((total + SwapSession::kEmsPageParagraphs - 1) / SwapSession::kEmsPageParagraphs);
  const dos::Registers allocated = int67(machine, regs);
  if (allocated.ah() != 0) return false;
  SwapControl control = session.control();
  control.set_ems_frame(frame.bx);
  control.set_store_handle(allocated.dx);
  return true;
}

bool try_xms(SwapSession& session, uint32_t total) {
  dos::Machine& machine = session.machine;
  dos::Registers regs;
  regs.ax = dos::XmsManager::kInstalledCheck;
  if (!machine.interrupt(dos::XmsManager::kMultiplexVector, regs) || regs.al() != kXmsInstalled) return false;
  // Extended memory calls go to an entry point returned in ES:BX, not through an interrupt; it is
  // kept in SwapControl for the later moves and the release.
  regs = {};
  regs.ax = dos::XmsManager::kEntryPointQuery;
  machine.interrupt(dos::XmsManager::kMultiplexVector, regs);
  const dos::FarPtr entry{regs.es, regs.bx};
  regs = {};
  regs.ax = dos::function_ax(dos::xms_function::kAllocate);
  // The driver allocates in KiB, 64 paragraphs each, rounded up: 65 paragraphs ask for 2 KiB.
  regs.dx = static_cast<uint16_t>((total + kParagraphsPerKiB - 1) / kParagraphsPerKiB);
  const dos::Registers allocated = xms_call(machine, entry, regs);
  // Here AX is 0 on failure, the reverse of the expanded memory calls, where AH is 0 on success.
  if (allocated.ax == 0) return false;
  SwapControl control = session.control();
  control.set_xms_entry(entry);
  control.set_store_handle(allocated.dx);
  return true;
}

// Seek on the store's file; true when it lands at `position`.
bool seek_to(dos::Machine& machine, uint16_t handle, uint32_t position) {
  dos::Registers regs;
  regs.ax = dos::function_ax(dos::dos_function::kSeek);  // from the start
  regs.bx = handle;
  // DOS takes the position as CX:DX and returns the new one as DX:AX; 0x12345 goes in as 1 and
  // 0x2345.
  regs.cx = static_cast<uint16_t>(position >> 16);
  regs.dx = static_cast<uint16_t>(position);
  const dos::Registers out = int21(machine, regs);
  return !out.carry() && (uint32_t{out.dx} << 16 | out.ax) == position;
}

bool try_file(SwapSession& session, uint16_t method_word, const std::string& path, uint32_t total) {
  dos::Machine& machine = session.machine;
  SwapControl control = session.control();
  const dos::FarPtr path_at = session.data(swap_data::kSwapPath);
  dos::Registers regs;
  regs.ax = dos::function_ax((method_word & method_bits::unique_name) ? dos::dos_function::kCreateUnique
                                                                      : dos::dos_function::kCreate);
  regs.cx = (method_word & method_bits::hidden_file) ? dos::attr::hidden : 0;
  // One byte of the buffer is left for the terminating zero.
  put_name(machine, path_at, path.substr(0, swap_data::kSwapPathSize - 1), regs);
  const dos::Registers created = int21(machine, regs);
  if (created.carry()) return false;
  const uint16_t handle = created.ax;
  control.set_store_handle(handle);
  // With unique_name DOS appends the name it made up to the path in this same buffer, so the full
  // name is read back from there rather than taken from `path`.
  std::string name;
  for (uint16_t i = 0; i < swap_data::kSwapPathSize; ++i) {
    const uint8_t c = machine.arena().memory.read8(path_at.linear() + i);
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  control.set_swap_file_name(name);
  // A name too long for SwapControl could not be opened again or deleted.
  const bool name_fits = name.size() < SwapControl::kSwapFileNameSize;
  // The path buffer still holds the created name, so the delete works even when the name does not
  // fit SwapControl. The handle is closed first, as an open file should not be deleted.
  auto give_up = [&] {
    dos_close(machine, handle);
    dos_delete(machine, path_at);
    return false;
  };
  if (!name_fits) return give_up();
  if (method_word & method_bits::no_reserve) return true;
  if (method_word & method_bits::no_reserve_remote) {
    regs = {};
    regs.ax = dos::function_ax(dos::dos_function::kDeviceControl, dos::dos_function::kIsRemoteHandle);
    regs.bx = handle;
    // Bit 15 of DX is set for a handle on a network drive, where the reservation is then skipped.
    // If the query itself fails, the file is reserved as on a local drive.
    const dos::Registers remote = int21(machine, regs);
    if (!remote.carry() && (remote.dx & 0x8000)) return true;
  }
  // Writing one byte at the last position stretches the file to its full size now, before any
  // memory is swapped: 4096 paragraphs put it at 65535. The seek back to 0 matters because
  // swap_out_file writes wherever the file position stands.
  const uint32_t last = total * dos::kParagraphBytes - 1;
  // The record for extended memory moves is unused with a file store, so its first byte serves as
  // the buffer.
  const dos::FarPtr byte_at = session.data(swap_data::kXmsMove);
  machine.arena().memory.write8(byte_at, kReserveByte);
  if (!seek_to(machine, handle, last) || !dos_write(machine, handle, byte_at, 1) || !seek_to(machine, handle, 0))
    return give_up();
  return true;
}

}  // namespace

uint16_t first_mcb(dos::Machine& machine, uint16_t fallback) {
  dos::Registers regs;
  regs.ax = dos::function_ax(dos::dos_function::kListOfLists);
  const dos::Registers list = int21(machine, regs);
  if (list.es == 0 && list.bx == 0) return fallback;
  // The word just before the list of lists holds the segment of the first MCB.
  const uint16_t first = machine.arena().memory.read16(list.es, static_cast<uint16_t>(list.bx - 2));
  // A chain whose first block is also its last gives the fallback as well.
  if (dos::Mcb(machine.arena().memory, first).type() != dos::Mcb::kTypeMore) return fallback;
  return first;
}

bool SwapSession::data_inside_program_block() const {
  const dos::Mcb own(machine.arena().memory, static_cast<uint16_t>(psp - 1));
  // The data's size is rounded up to paragraphs, so 100 bytes would count as 7. The sum is 32 bits
  // wide, so a high data_paragraph cannot wrap round and pass the test.
  const uint32_t data_end = uint32_t{placement.data_paragraph} + (swap_data::kBytes + dos::kParagraphBytes - 1) / dos::kParagraphBytes;
  return data_end <= own.size();
}

int8_t prepare_swap(SwapSession& session, uint16_t method_word, const std::string& swap_file_path) {
  dos::Machine& machine = session.machine;
  // Must come before any write through SwapControl, which itself lies in the data being checked.
  if (!session.data_inside_program_block()) return store_method::none;
  SwapControl control = session.control();
  const dos::Psp psp(machine.arena().memory, session.psp);
  control.set_own_mcb(static_cast<uint16_t>(session.psp - 1));
  control.set_environment_mcb(static_cast<uint16_t>(psp.environment() - 1));
  // With 0 no environment is kept, and survey counts it like any other block of the PSP. Both MCB
  // fields must be set before survey reads them.
  control.set_kept_mcb((method_word & method_bits::keep_environment) ? control.environment_mcb() : 0);
  auto result = [&](int8_t method) {
    control.set_method(method);
    return method;
  };
  if (!session.code_above_resident_area()) return result(store_method::code_inside_resident_area);

  const uint32_t total = survey(session, first_mcb(machine, control.own_mcb()));
  const bool xms_first = method_word & method_bits::xms_first;
  // xms_first only swaps the first two; the file is the last resort in either case. A kind whose
  // bit is missing from the method word is passed over.
  const uint16_t order[] = {xms_first ? method_bits::xms : method_bits::ems,
                            xms_first ? method_bits::ems : method_bits::xms, method_bits::file};
  for (const uint16_t kind : order) {
    if (!(method_word & kind)) continue;
    // A try that returns false holds no store, so the next kind can follow without cleaning up.
    if (kind == method_bits::ems && try_ems(session, total)) return result(store_method::ems);
    if (kind == method_bits::xms && try_xms(session, total)) return result(store_method::xms);
    if (kind == method_bits::file && try_file(session, method_word, swap_file_path, total))
      return result(store_method::file);
  }
  return result(store_method::none);
}

uint16_t swap_out_ems(SwapSession& session) {
  dos::Memory& memory = session.machine.arena().memory;
  SwapControl control = session.control();
  BlockDescriptor current = session.current();
  // Maps a fresh page only when the current one is full. ems_offset starts out at a full page, so
  // the first call maps page 0; ems_page is the next page to map, not the one in the frame.
  auto next_page = [&] {
    if (session.ems_offset < SwapSession::kEmsPageParagraphs) return true;
    if (!ems_map(session.machine, control.store_handle(), session.ems_page)) return false;
    session.ems_offset = 0;
    ++session.ems_page;
    return true;
  };
  auto fail = [&] {
    release_store(session);
    return kStoreWriteFailed;
  };
  dos::FarPtr source = current.source();
  uint32_t remaining = current.paragraphs();
  while (remaining > 0) {
    if (!next_page()) return fail();
    // The piece ends with the block or the page, whichever is first. A block of 1500 paragraphs on
    // a fresh page goes as 1024 and 476, leaving ems_offset at 476 for what follows.
    const uint32_t piece = std::min<uint32_t>(remaining, SwapSession::kEmsPageParagraphs - session.ems_offset);
    copy_paragraphs(memory, source,
                    {control.ems_frame(), static_cast<uint16_t>(session.ems_offset * dos::kParagraphBytes)}, piece);
    source.segment = static_cast<uint16_t>(source.segment + piece);
    session.ems_offset = static_cast<uint16_t>(session.ems_offset + piece);
    remaining -= piece;
  }
  // The next block's descriptor must be filled in before this call. It may itself need a new page,
  // hence the second next_page.
  if (current.following() != 0) {
    if (!next_page()) return fail();
    copy_paragraphs(memory, session.next().address(),
                    {control.ems_frame(), static_cast<uint16_t>(session.ems_offset * dos::kParagraphBytes)}, 1);
    ++session.ems_offset;
  }
  return 0;
}

uint16_t swap_out_xms(SwapSession& session) {
  dos::Machine& machine = session.machine;
  SwapControl control = session.control();
  BlockDescriptor current = session.current();
  const dos::FarPtr move_at = session.data(swap_data::kXmsMove);
  auto move = [&](dos::FarPtr from, uint32_t length) {
    // Handle 0 makes the source a conventional address, segment in the high word and offset in the
    // low; the target is a byte offset within the store's own handle.
    const dos::XmsMove request{length, 0, uint32_t{from.segment} << 16 | from.offset, control.store_handle(),
                               session.xms_offset};
    request.write(machine.arena().memory, move_at);
    dos::Registers regs;
    regs.ax = dos::function_ax(dos::xms_function::kMove);
    regs.ds = move_at.segment;
    regs.si = move_at.offset;
    if (xms_call(machine, control.xms_entry(), regs).ax == 0) return false;
    // Advanced only after a move that worked, so the descriptor lands right behind its predecessor
    // block.
    session.xms_offset += length;
    return true;
  };
  if (!move(current.source(), uint32_t{current.paragraphs()} * dos::kParagraphBytes) ||
      (current.following() != 0 && !move(session.next().address(), BlockDescriptor::kBytes))) {
    release_store(session);
    return kStoreWriteFailed;
  }
  return 0;
}

uint16_t swap_out_file(SwapSession& session) {
  dos::Machine& machine = session.machine;
  SwapControl control = session.control();
  BlockDescriptor current = session.current();
  dos::FarPtr source = current.source();
  bool ok = true;
  for (uint16_t remaining = current.paragraphs(); ok && remaining > 0;) {
    // Keeps the byte count within 16 bits: the largest piece, 0x8FF paragraphs, is 0x8FF0 bytes. A
    // block of 0x1100 goes as 0x800, 0x800 and 0x100.
    const uint16_t piece = file_piece(remaining);
    ok = dos_write(machine, control.store_handle(), source, static_cast<uint16_t>(piece * dos::kParagraphBytes));
    source.segment = static_cast<uint16_t>(source.segment + piece);
    remaining = static_cast<uint16_t>(remaining - piece);
  }
  if (ok && current.following() != 0) {
    ok = dos_write(machine, control.store_handle(), session.next().address(), BlockDescriptor::kBytes);
  }
  if (ok) return 0;
  release_store(session);
  return kStoreWriteFailed;
}

uint16_t swap_out(SwapSession& session) {
  switch (session.control().method()) {
    case store_method::ems:
      return swap_out_ems(session);
    case store_method::xms:
      return swap_out_xms(session);
    case store_method::file:
      return swap_out_file(session);
    default:
      // No store was allocated for these methods, so there is nothing to release.
      return kStoreWriteFailed;
  }
}

void release_store(SwapSession& session) {
  dos::Machine& machine = session.machine;
  SwapControl control = session.control();
  switch (control.method()) {
    case store_method::ems:
      ems_release(machine, control.store_handle());
      return;
    case store_method::xms:
      xms_free(machine, control.xms_entry(), control.store_handle());
      return;
    case store_method::file:
      if (control.store_handle() != kClosedHandle) dos_close(machine, control.store_handle());
      // A second call then skips the close, and cannot close a handle DOS has since given to
      // another file.
      control.set_store_handle(kClosedHandle);
      // Deletes by the name try_file saved in SwapControl, which is why a name too long for it is
      // refused there.
      dos_delete(machine, {control.address().segment,
                           static_cast<uint16_t>(control.address().offset + SwapControl::kSwapFileName)});
      return;
    default:
      return;
  }
}

}  // namespace zymlan::launcher
