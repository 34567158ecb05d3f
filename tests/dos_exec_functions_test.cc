// EXEC (4Bh) as DOS does it: the child's environment copy and PSP block,
// its inherited handles, its end (normal, Ctrl-C, staying resident) and the
// memory given back.
#include <gtest/gtest.h>

#include "dos/machine.h"
#include "dos/memory/mcb.h"
#include "tests/support/launcher_machine.h"
#include "tests/support/scratch.h"

namespace {

constexpr uint16_t kText = 0x0050;

// The loop runs one step past the text so that its last pass writes the zero byte that ends a DOS
// path: "AB" fills three bytes.
void put_text(dos::Memory& memory, uint16_t segment, uint16_t offset, const std::string& s) {
  for (size_t i = 0; i <= s.size(); ++i)
    memory.write8(segment, static_cast<uint16_t>(offset + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// EXEC of `path` with the tail; the parameter block at 0060:0000, the tail
// at 0060:0020.
dos::Registers run_exec(dos::Machine& machine, const std::string& path, const std::string& tail, uint16_t env = 0) {
  dos::Memory& memory = machine.arena().memory;
  put_text(memory, kText, 0, path);
  // A zero segment gives the child a copy of the parent's environment. The next two words are the
  // tail's far pointer, offset before segment.
  memory.write16(0x0060, 0, env);
  memory.write16(0x0060, 2, 0x0020);
  memory.write16(0x0060, 4, 0x0060);
  // The count leaves out the carriage return: for " /c x" it is 5, with the text at 21h to 25h and
  // the return at 26h.
  memory.write8(0x0060, 0x20, static_cast<uint8_t>(tail.size()));
  put_text(memory, 0x0060, 0x21, tail + "\r");
  dos::Registers regs;
  // AL 0 loads and runs. DX and BX are left as Registers starts them, which has to be zero for
  // DS:DX to reach the path and ES:BX the block.
  regs.ax = 0x4B00;
  regs.ds = kText;
  regs.es = 0x0060;
  EXPECT_TRUE(machine.interrupt(0x21, regs));
  return regs;
}

// AH tells how the child ended and AL its exit code, so 0003h is a normal end with code 3.
uint16_t return_code(dos::Machine& machine) {
  dos::Registers regs;
  regs.ax = 0x4D00;
  machine.interrupt(0x21, regs);
  return regs.ax;
}

dos::Registers call(dos::Machine& machine, uint16_t ax, uint16_t bx = 0, uint16_t es = 0) {
  dos::Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.es = es;
  machine.interrupt(0x21, regs);
  return regs;
}

TEST(DosExecTest, ChildGetsTheLargestBlockAnEnvironmentCopyAndTheParentsHandles) {
  test::LauncherMachine lm;
  lm.file("WORK/CHILD.COM");
  dos::Machine& machine = lm.machine();
  const uint16_t parent = machine.arena().psp_segment;
  const uint16_t largest_before = machine.arena().blocks.largest_free_paragraphs();
  const auto chain_before = machine.arena().blocks.blocks().value();

  struct Seen {
    uint16_t psp = 0;
    uint16_t current = 0;
    uint16_t block = 0;
    std::string tail;
    std::vector<std::string> env;
    std::string path;
    uint16_t allocated = 0;
  } seen;
  // The lambda is the child's whole run and is over before run_exec returns, so `seen` is filled
  // by then. The lower-case name has to match the upper-case path of the EXEC.
  machine.add_program("c:\\work\\child.com", [&](dos::Machine& m, uint16_t psp) {
    seen.psp = psp;
    seen.current = call(m, 0x6200).bx;
    seen.block = m.arena().blocks.block_paragraphs(psp).value();
    dos::Psp p(m.arena().memory, psp);
    seen.tail = p.command_tail();
    const dos::EnvironmentContents env = dos::read_environment(m.arena().memory, p.environment());
    seen.env = env.strings;
    seen.path = env.program_path;
    // Make room, then a block of its own and one that it leaves allocated.
    call(m, 0x4A00, 0x100, psp);
    seen.allocated = call(m, 0x4800, 0x200).ax;
    call(m, 0x4800, 0x300);
    m.arena().memory.write8(seen.allocated, 0, 0xEE);
    return dos::ProgramEnd{dos::ReturnCode::Termination::normal, 3, 0};
  });
  const dos::Registers regs = run_exec(machine, "C:\\WORK\\CHILD.COM", " /c x");
  EXPECT_FALSE(regs.carry());
  EXPECT_EQ(return_code(machine), 0x0003);
  EXPECT_EQ(seen.current, seen.psp);
  EXPECT_NE(seen.psp, parent);
  // The environment copy and the block headers take room too, so the child's block may fall up to
  // 20h paragraphs, 512 bytes, short of the largest free one.
  EXPECT_GE(seen.block + 0x20, largest_before);
  EXPECT_EQ(seen.tail, " /c x");
  EXPECT_EQ(seen.path, "C:\\WORK\\CHILD.COM");
  EXPECT_FALSE(seen.env.empty());
  // A block's header is the paragraph below it, and owner 0 marks it free. The child never freed
  // this block, so its end must have.
  EXPECT_EQ(dos::Mcb(machine.arena().memory, static_cast<uint16_t>(seen.allocated - 1)).owner(), 0);
  // Everything the child had is free again and merged.
  EXPECT_EQ(machine.arena().blocks.blocks().value().size(), chain_before.size());
  EXPECT_EQ(machine.arena().blocks.largest_free_paragraphs(), largest_before);
  EXPECT_EQ(call(machine, 0x6200).bx, parent);
}

TEST(DosExecTest, EndingsAndFailures) {
  test::LauncherMachine lm;
  lm.file("WORK/CHILD.COM");
  dos::Machine& machine = lm.machine();
  struct Case {
    const char* name;
    dos::ProgramEnd end;
    uint16_t code;
  };
  // The high byte is 0 for a normal end, 1 for Ctrl-C and 3 for staying resident. The last case
  // also says normal: its 40h paragraphs alone make it resident.
  const Case cases[] = {
      {"normal", {dos::ReturnCode::Termination::normal, 0, 0}, 0x0000},
      {"ctrl-c", {dos::ReturnCode::Termination::ctrl_c, 0, 0}, 0x0100},
      {"resident", {dos::ReturnCode::Termination::normal, 0, 0x40}, 0x0300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t child_psp = 0;
    // Each round registers the same path again and needs its own lambda to run, as that refers to
    // this round's child_psp and c.
    machine.add_program("C:\\WORK\\CHILD.COM", [&](dos::Machine&, uint16_t psp) {
      child_psp = psp;
      return c.end;
    });
    EXPECT_FALSE(run_exec(machine, "C:\\WORK\\CHILD.COM", "").carry());
    EXPECT_EQ(return_code(machine), c.code);
    // A child that stays keeps its PSP as the owner of its block; for the others the owner has
    // changed by now.
    const bool still_there = dos::Mcb(machine.arena().memory, static_cast<uint16_t>(child_psp - 1)).owner() == child_psp;
    EXPECT_EQ(still_there, c.end.resident_paragraphs > 0);
  }

  // A file that is not there.
  const dos::Registers missing = run_exec(machine, "C:\\WORK\\GONE.COM", "");
  EXPECT_TRUE(missing.carry());
  EXPECT_EQ(missing.ax, 2);
}

TEST(DosExecTest, ExitEndsTheProgram) {
  dos::Machine machine{dos::MachineOptions{}};
  // 4Ch leaves through interrupt() as an exception, so reaching the line after the call is the
  // failure. AL carries the exit code, here 7.
  try {
    call(machine, 0x4C07);
    FAIL() << "4Ch returned";
  } catch (const dos::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 7);
  }
}

TEST(DosExecTest, HostChildSeesTheEnvironmentBlockGiven) {
  test::LauncherMachine lm;
  lm.program("WORK/SHOW", "echo \"$ZYM_VAR\" > \"$1\"");
  dos::Machine& machine = lm.machine();
  dos::Memory& memory = machine.arena().memory;
  const std::vector<uint8_t> block = dos::encode_environment(std::vector<std::string>{"ZYM_VAR=given"}, "");
  // The block lies at 4000:0000, so its segment is what run_exec puts in the first word; not being
  // zero, it replaces the parent's environment.
  for (size_t i = 0; i < block.size(); ++i) memory.write8(0x4000, static_cast<uint16_t>(i), block[i]);
  EXPECT_FALSE(run_exec(machine, "C:\\WORK\\SHOW.EXE", " C:\\WORK\\OUT.TXT", 0x4000).carry());
  EXPECT_EQ(return_code(machine), 0);
  EXPECT_EQ(test::read_file(lm.host("WORK/OUT.TXT")), "given\n");
}

}  // namespace
