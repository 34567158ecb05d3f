// EXEC, the end of a program and its return code.
//
// EXEC gives the child what DOS gives it: a copy of the environment in a
// block of its own, the largest free block for its PSP, the parent's job
// file table. When the child ends, its handles are closed, its blocks
// freed (but its PSP block, cut to size, when it stays resident) and the
// vectors 22h to 24h it may have changed put back.
#include <algorithm>
#include <vector>

#include "dos/dos_function_groups.h"
#include "dos/machine.h"

namespace dos {
namespace {

constexpr uint8_t kTerminateVector = 0x22;
constexpr uint8_t kBreakVector = 0x23;
constexpr uint8_t kResidentTermination = 3;
constexpr uint16_t kPathLimit = 128;

// The EXEC parameter block at ES:BX.
struct ExecBlock {
  uint16_t environment = 0;
  FarPtr tail;

  static ExecBlock read(const Memory& memory, FarPtr at) {
    ExecBlock out;
    out.environment = memory.read16(at);
    out.tail = FarPtr{memory.read16(at.linear() + 4), memory.read16(at.linear() + 2)};
    return out;
  }
};

std::string read_tail(const Memory& memory, FarPtr at) {
  const uint8_t length = std::min<uint8_t>(memory.read8(at), Psp::kMaxTailLength);
  std::string out;
  for (uint16_t i = 0; i < length; ++i) {
    const uint8_t c = memory.read8(at.linear() + 1 + i);
    if (c == '\r') break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

uint16_t paragraphs_for(size_t bytes) {
  return static_cast<uint16_t>((bytes + kParagraphBytes - 1) / kParagraphBytes);
}

// The child's memory, PSP and handles, taken down again when it ends.
class ChildProcess {
 public:
  ChildProcess(Machine& machine, uint16_t parent) : machine_(machine), parent_(parent) {}

  Error create(const std::string& path, const std::string& tail, const EnvironmentContents& environment) {
    Arena& arena = machine_.arena();
    McbAllocator& blocks = arena.blocks;
    const std::vector<uint8_t> bytes = encode_environment(environment.strings, path);
    const Result<uint16_t> env = blocks.allocate_for(parent_, paragraphs_for(bytes.size()));
    if (!env.ok()) return Error::no_memory;
    const uint16_t largest = blocks.largest_free_paragraphs();
    const Result<uint16_t> psp = largest >= Psp::kParagraphs ? blocks.allocate_for(parent_, largest)
                                                             : Result<uint16_t>::failure(Error::no_memory);
    if (!psp.ok()) {
      blocks.free_block(*env);
      return Error::no_memory;
    }
    psp_ = *psp;
    Mcb(arena.memory, static_cast<uint16_t>(*env - 1)).set_owner(psp_);
    Mcb(arena.memory, static_cast<uint16_t>(psp_ - 1)).set_owner(psp_);
    std::span<uint8_t> env_bytes = arena.memory.bytes(*env, static_cast<uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), env_bytes.begin());

    Psp child(arena.memory, psp_);
    child.initialize(static_cast<uint16_t>(psp_ + largest), parent_);
    child.set_environment(*env);
    child.set_command_tail(tail);
    child.save_exit_vectors(arena.interrupts.get_vector(kTerminateVector), arena.interrupts.get_vector(kBreakVector),
                            arena.interrupts.get_vector(InterruptTable::kCriticalError));
    // The parent's handles, as many as the child's table holds.
    const Psp parent(arena.memory, parent_);
    const uint16_t count = std::min<uint16_t>(parent.handle_count(), Psp::kHandleTableLength);
    for (uint16_t handle = 0; handle < count; ++handle) {
      const uint8_t entry = arena.memory.read8(parent.handle_table().linear() + handle);
      const bool open = entry != OpenFiles::kClosed && machine_.open_files().in_use(entry);
      arena.memory.write8(psp_, static_cast<uint16_t>(Psp::kHandleTableOffset + handle),
                          open ? entry : OpenFiles::kClosed);
      if (open) machine_.open_files().retain(entry);
    }
    for (uint16_t handle = count; handle < Psp::kHandleTableLength; ++handle)
      arena.memory.write8(psp_, static_cast<uint16_t>(Psp::kHandleTableOffset + handle), OpenFiles::kClosed);
    blocks.set_current_psp(psp_);
    return Error::none;
  }

  uint16_t psp() const { return psp_; }

  void end(uint16_t resident_paragraphs) {
    Arena& arena = machine_.arena();
    Memory& memory = arena.memory;
    const Psp child(memory, psp_);
    for (uint16_t handle = 0; handle < Psp::kHandleTableLength; ++handle) {
      const uint8_t entry = memory.read8(psp_, static_cast<uint16_t>(Psp::kHandleTableOffset + handle));
      if (entry != OpenFiles::kClosed) machine_.open_files().release(entry);
    }
    arena.interrupts.set_vector(kTerminateVector, child.saved_vector(Psp::kTerminateVectorOffset));
    arena.interrupts.set_vector(kBreakVector, child.saved_vector(Psp::kBreakVectorOffset));
    arena.interrupts.set_vector(InterruptTable::kCriticalError, child.saved_vector(Psp::kCriticalVectorOffset));
    // Free from the top down, so that a walk is never cut by a merge.
    const Result<std::vector<MemoryBlock>> all = arena.blocks.blocks();
    if (all.ok()) {
      for (auto it = all->rbegin(); it != all->rend(); ++it) {
        if (it->owner != psp_) continue;
        if (it->segment() == psp_ && resident_paragraphs > 0) {
          arena.blocks.resize(psp_, resident_paragraphs);
        } else {
          arena.blocks.free_block(it->segment());
        }
      }
    }
    arena.blocks.set_current_psp(parent_);
  }

 private:
  Machine& machine_;
  uint16_t parent_;
  uint16_t psp_ = 0;
};

uint16_t return_word(ReturnCode::Termination termination, uint8_t exit_code) {
  return static_cast<uint16_t>(static_cast<uint16_t>(termination) << 8 | exit_code);
}

void exec(Machine& machine, Registers& regs) {
  if (regs.al() != 0) return fail(regs, Error::invalid_argument);
  Memory& memory = machine.arena().memory;
  const std::string path = read_asciiz(memory, FarPtr{regs.ds, regs.dx}, kPathLimit);
  const ExecBlock block = ExecBlock::read(memory, FarPtr{regs.es, regs.bx});
  const std::string tail = read_tail(memory, block.tail);
  const uint16_t parent = machine.arena().blocks.current_psp();
  const uint16_t env_segment = block.environment != 0 ? block.environment : Psp(memory, parent).environment();
  const EnvironmentContents environment = read_environment(memory, env_segment);

  // The program's file must be there, also for one that runs in-process.
  const ProgramBody* body = machine.program(path);
  std::string host;
  if (body) {
    if (!machine.files().attributes(path).ok()) return fail(regs, Error::file_not_found);
  } else {
    Result<std::string> resolved = resolve_program(machine, path);
    if (!resolved.ok()) return fail(regs, resolved.error());
    host = std::move(*resolved);
  }

  ChildProcess child(machine, parent);
  if (const Error error = child.create(path, tail, environment); error != Error::none) return fail(regs, error);
  if (body) {
    const ProgramEnd end = (*body)(machine, child.psp());
    child.end(end.resident_paragraphs);
    machine.child_return_code = end.resident_paragraphs > 0
                                    ? static_cast<uint16_t>(kResidentTermination << 8 | end.exit_code)
                                    : return_word(end.termination, end.exit_code);
  } else {
    Result<Child> started = spawn(machine, host, tail, {}, environment.strings);
    Result<ReturnCode> code = started.ok() ? started->wait() : Result<ReturnCode>::failure(started.error());
    child.end(0);
    if (!code.ok()) return fail(regs, code.error());
    machine.child_return_code = return_word(code->termination, code->exit_code);
  }
  regs.ax = 0;
}

}  // namespace

void exec_functions(Machine& machine, Registers& regs) {
  switch (regs.ah()) {
    case dos_function::kExec:
      return exec(machine, regs);
    case dos_function::kExit:
      throw ProgramExit{regs.al()};
    case dos_function::kReturnCode:
      regs.ax = machine.child_return_code;
      return;
    default:
      return fail(regs, Error::invalid_argument);
  }
}

}  // namespace dos
