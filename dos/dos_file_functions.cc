// Files on handles: the current PSP's job file table and the system file
// table behind it.
#include <cstdio>
#include <optional>
#include <utility>

#include "dos/dos_function_groups.h"
#include "dos/machine.h"
#include "dos/remote_file.h"

namespace dos {
namespace {

constexpr uint16_t kRemoteBit = 0x8000;
constexpr uint16_t kDeviceBit = 0x0080;
constexpr int kUniqueNameTries = 64;

// The current program's job file table.
class HandleTable {
 public:
  explicit HandleTable(Machine& machine)
      : memory_(machine.arena().memory), psp_(memory_, machine.arena().blocks.current_psp()) {}

  std::optional<uint8_t> entry(uint16_t handle) const {
    if (handle >= psp_.handle_count()) return std::nullopt;
    const uint8_t value = memory_.read8(slot(handle));
    if (value == OpenFiles::kClosed) return std::nullopt;
    return value;
  }
  void set(uint16_t handle, uint8_t value) { memory_.write8(slot(handle), value); }
  std::optional<uint16_t> free_handle() const {
    for (uint16_t handle = 0; handle < psp_.handle_count(); ++handle) {
      if (memory_.read8(slot(handle)) == OpenFiles::kClosed) return handle;
    }
    return std::nullopt;
  }

 private:
  uint32_t slot(uint16_t handle) const { return psp_.handle_table().linear() + handle; }
  Memory& memory_;
  Psp psp_;
};

// A new handle for `file`; AX = the handle.
void give_handle(Machine& machine, Registers& regs, Result<File> file) {
  if (!file.ok()) return fail(regs, file.error());
  HandleTable table(machine);
  const std::optional<uint16_t> handle = table.free_handle();
  if (!handle) return fail(regs, Error::too_many_open);
  const Result<uint8_t> entry = machine.open_files().add(std::move(*file));
  if (!entry.ok()) return fail(regs, entry.error());
  table.set(*handle, *entry);
  regs.ax = *handle;
}

OpenMode open_mode(uint8_t al) {
  OpenMode mode;
  const uint8_t access = al & 0x07;
  mode.access = access == 0 ? Access::read : access == 1 ? Access::write : Access::read_write;
  const uint8_t sharing = (al >> 4) & 0x07;
  mode.share = sharing == 1 || sharing == 2 ? Share::deny_write : Share::deny_none;
  return mode;
}

// 5Ah: a name made of eight hex digits in the directory at DS:DX, which
// gets the full name.
void create_unique(Machine& machine, Registers& regs) {
  Memory& memory = machine.arena().memory;
  const FarPtr at{regs.ds, regs.dx};
  std::string directory = read_asciiz(memory, at);
  if (!directory.empty() && directory.back() != '\\' && directory.back() != ':' && directory.back() != '/')
    directory += '\\';
  uint32_t seed = static_cast<uint32_t>(machine.clock().milliseconds());
  for (int tried = 0; tried < kUniqueNameTries; ++tried, seed = seed * 1103515245u + 12345u) {
    char name[9];
    std::snprintf(name, sizeof name, "%08X", seed);
    const std::string path = directory + name;
    Result<File> file = machine.files().open(path, OpenMode{Access::read_write, Share::deny_none, true, false,
                                                            false, true});
    if (!file.ok() && file.error() == Error::file_exists) continue;
    if (file.ok()) write_asciiz(memory, at, path);
    return give_handle(machine, regs, std::move(file));
  }
  fail(regs, Error::access_denied);
}

// 40h: writing beyond the end takes the disk space in between first, as a
// FAT file system does; a disk without it gets nothing written.
void write(Machine& machine, Registers& regs, File& file) {
  const Result<int64_t> position = file.seek(0, Seek::current);
  if (!position.ok()) return fail(regs, position.error());
  if (file.allocate(*position) != Error::none) {
    regs.ax = 0;
    return;
  }
  if (regs.cx == 0) {
    regs.ax = 0;
    return;
  }
  const std::span<const uint8_t> bytes = std::as_const(machine.arena().memory).bytes(FarPtr{regs.ds, regs.dx}, regs.cx);
  const Result<size_t> written = file.write(bytes);
  if (!written.ok()) return fail(regs, written.error());
  regs.ax = static_cast<uint16_t>(*written);
}

}  // namespace

std::string read_asciiz(const Memory& memory, FarPtr at, size_t limit) {
  std::string out;
  for (uint32_t linear = at.linear(); out.size() < limit; ++linear) {
    const uint8_t c = memory.read8(linear);
    if (c == 0) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

void write_asciiz(Memory& memory, FarPtr at, const std::string& text) {
  uint32_t linear = at.linear();
  for (const char c : text) memory.write8(linear++, static_cast<uint8_t>(c));
  memory.write8(linear, 0);
}

void file_functions(Machine& machine, Registers& regs) {
  Memory& memory = machine.arena().memory;
  const FarPtr name_at{regs.ds, regs.dx};
  switch (regs.ah()) {
    case dos_function::kCreate:  // attributes CX: only a host name's own
      return give_handle(machine, regs, machine.files().create(read_asciiz(memory, name_at)));
    case dos_function::kOpen:
      return give_handle(machine, regs, machine.files().open(read_asciiz(memory, name_at), open_mode(regs.al())));
    case dos_function::kDelete: {
      const Error error = machine.files().remove(read_asciiz(memory, name_at));
      if (error != Error::none) fail(regs, error);
      return;
    }
    case dos_function::kCreateUnique:
      return create_unique(machine, regs);
    default:
      break;
  }

  // The rest work on the handle in BX.
  HandleTable table(machine);
  const std::optional<uint8_t> entry = table.entry(regs.bx);
  if (!entry || !machine.open_files().in_use(*entry)) return fail(regs, Error::bad_handle);
  File* file = machine.open_files().file(*entry);
  switch (regs.ah()) {
    case dos_function::kClose: {
      table.set(regs.bx, OpenFiles::kClosed);
      const Error error = machine.open_files().release(*entry);
      if (error != Error::none) fail(regs, error);
      return;
    }
    case dos_function::kDeviceControl:  // only whether the handle is remote
      if (regs.al() != dos_function::kIsRemoteHandle) return fail(regs, Error::invalid_argument);
      regs.dx = !file || file->device() != Device::none ? kDeviceBit : is_remote_file(machine.host(), file->fd()) ? kRemoteBit : 0;
      return;
    default:
      break;
  }
  if (!file) {  // the devices take everything and give nothing
    regs.ax = regs.ah() == dos_function::kWrite ? regs.cx : 0;
    if (regs.ah() == dos_function::kSeek) regs.dx = 0;
    return;
  }
  switch (regs.ah()) {
    case dos_function::kRead: {
      const Result<size_t> got = file->read(memory.bytes(FarPtr{regs.ds, regs.dx}, regs.cx));
      if (!got.ok()) return fail(regs, got.error());
      regs.ax = static_cast<uint16_t>(*got);
      return;
    }
    case dos_function::kWrite:
      return write(machine, regs, *file);
    case dos_function::kSeek: {  // from AL: 0 start, 1 here, 2 end
      if (regs.al() > 2) return fail(regs, Error::invalid_argument);
      const int64_t offset = regs.al() == 0 ? int64_t{uint32_t{regs.cx} << 16 | regs.dx}
                                            : int64_t{static_cast<int32_t>(uint32_t{regs.cx} << 16 | regs.dx)};
      const Result<int64_t> at =
          file->seek(offset, regs.al() == 0 ? Seek::begin : regs.al() == 1 ? Seek::current : Seek::end);
      if (!at.ok()) return fail(regs, at.error());
      regs.ax = static_cast<uint16_t>(*at);
      regs.dx = static_cast<uint16_t>(*at >> 16);
      return;
    }
    default:
      return fail(regs, Error::invalid_argument);
  }
}

}  // namespace dos
