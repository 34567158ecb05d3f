// DOS functions on memory blocks, file handles and file names, called as a
// program calls them: registers through interrupt 21h.
#include <gtest/gtest.h>

#include <cstring>

#include "dos/machine.h"
#include "dos/memory/mcb.h"
#include "tests/support/launcher_machine.h"
#include "tests/support/scratch.h"

namespace {

// Calls interrupt 21h with DS fixed at kText, where text() puts names. A call whose buffer lies
// elsewhere, such as a read or write at 3000h, has to fill in its own Registers. The machine is
// only referred to and must outlive this.
struct Dos {
  dos::Machine& machine;
  dos::Registers call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
    dos::Registers regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    regs.es = es;
    regs.ds = kText;
    EXPECT_TRUE(machine.interrupt(0x21, regs));
    return regs;
  }
  // Text for DS:DX (and DS:SI) at kText:0000.
  void text(const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i)
      machine.arena().memory.write8(kText, static_cast<uint16_t>(i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  static constexpr uint16_t kText = 0x0050;
};

TEST(DosMemoryFunctionsTest, AllocateResizeFreeOnTheChainWithMergeAndSplit) {
  dos::Machine machine{dos::MachineOptions{}};
  Dos dos{machine};
  const dos::Registers list = dos.call(0x5200);
  // 52h returns ES:BX at DOS's list of lists; the word just below it holds the segment of the
  // first memory block header.
  EXPECT_EQ(machine.arena().memory.read16(list.es, static_cast<uint16_t>(list.bx - 2)), dos::kFirstMcbSegment);

  const uint16_t a = dos.call(0x4800, 0x100).ax;
  const uint16_t b = dos.call(0x4800, 0x100).ax;
  const uint16_t c = dos.call(0x4800, 0x100).ax;
  // Each block is followed by the next one's header of one paragraph, so 100h paragraphs put the
  // next block 101h further on.
  EXPECT_EQ(b, a + 0x101);
  EXPECT_EQ(c, b + 0x101);
  EXPECT_EQ(dos::Mcb(machine.arena().memory, static_cast<uint16_t>(a - 1)).owner(), machine.arena().psp_segment);
  // Freeing a and b leaves one free block of both, headers included.
  EXPECT_FALSE(dos.call(0x4900, 0, 0, 0, b).carry());
  EXPECT_FALSE(dos.call(0x4900, 0, 0, 0, a).carry());
  // 100h and 100h paragraphs, and the header of b that is no longer needed, make 201h. Asking for
  // just that much then fills the gap without a split.
  EXPECT_EQ(dos::Mcb(machine.arena().memory, static_cast<uint16_t>(a - 1)).size(), 0x201);
  EXPECT_EQ(dos.call(0x4800, 0x201).ax, a);
  // Growing c in place stops at what follows; the answer tells the most.
  const dos::Registers too_big = dos.call(0x4A00, 0xFFFF, 0, 0, c);
  EXPECT_TRUE(too_big.carry());
  EXPECT_EQ(too_big.ax, 8);
  // The size is read after the refused call, so c must by now have grown to the most that BX
  // reports, as DOS leaves it.
  EXPECT_EQ(too_big.bx, machine.arena().blocks.block_paragraphs(c).value());
  EXPECT_FALSE(dos.call(0x4A00, 0x10, 0, 0, c).carry());
  // FFFFh paragraphs are more than DOS memory can hold, so this fails whatever is free and BX
  // gives the largest free block.
  const dos::Registers none = dos.call(0x4800, 0xFFFF);
  EXPECT_TRUE(none.carry());
  EXPECT_EQ(none.bx, machine.arena().blocks.largest_free_paragraphs());
  EXPECT_EQ(dos.call(0x4900, 0, 0, 0, 0x1234).ax, 9);  // no block there
}

TEST(DosFileFunctionsTest, HandlesThroughTheJobFileTable) {
  test::LauncherMachine lm;
  dos::Machine& machine = lm.machine();
  dos::Memory& memory = machine.arena().memory;
  Dos dos{machine};
  dos.text("C:\\WORK\\DATA.BIN");
  const dos::Registers created = dos.call(0x3C00);
  ASSERT_FALSE(created.carry());
  const uint16_t handle = created.ax;
  EXPECT_EQ(handle, 5);  // the first after the five standard handles
  const dos::Psp psp = machine.arena().psp();
  // The job file table starts at 18h in the PSP with one byte for each handle, and FFh marks a
  // closed one. Handle 5 has its byte at 1Dh.
  EXPECT_NE(memory.read8(psp.segment(), static_cast<uint16_t>(0x18 + handle)), 0xFF);

  // A write beyond the end takes the space in between.
  const dos::Registers moved = dos.call(0x4200, handle, 0x0001, 0x0000);  // 64 KiB
  EXPECT_EQ(moved.dx, 1);
  EXPECT_EQ(moved.ax, 0);
  for (uint16_t i = 0; i < 4; ++i) memory.write8(0x3000, i, static_cast<uint8_t>('a' + i));
  dos::Registers write;
  write.ax = 0x4000;
  write.bx = handle;
  write.cx = 4;
  write.ds = 0x3000;
  machine.interrupt(0x21, write);
  EXPECT_EQ(write.ax, 4);
  EXPECT_EQ(dos.call(0x4200, handle, 0, 0).ax, 0);
  // AL 2 counts from the end and FFFF:FFFE is -2. The file is 10004h bytes long, so the position
  // is 10002h and AX holds its low word, 2.
  EXPECT_EQ(dos.call(0x4202, handle, 0xFFFF, 0xFFFE).ax, 0x0002);  // end minus 2
  EXPECT_EQ(dos.call(0x4400 | 0x0A, handle).dx & 0x8000, 0);  // a local disk
  EXPECT_FALSE(dos.call(0x3E00, handle).carry());
  EXPECT_EQ(memory.read8(psp.segment(), static_cast<uint16_t>(0x18 + handle)), 0xFF);
  // The handle was closed above, so a second close gives error 6, invalid handle.
  EXPECT_EQ(dos.call(0x3E00, handle).ax, 6);
  EXPECT_EQ(test::read_file(lm.host("WORK/DATA.BIN")).size(), 0x10004u);
  // A device by name, in any directory: no file comes into being.
  dos.text("C:\\WORK\\NUL.BIN");
  const uint16_t nul = dos.call(0x3C00).ax;
  // Bit 7 marks a character device, which a handle to a disk file would not have.
  EXPECT_EQ(dos.call(0x4400 | 0x0A, nul).dx, 0x0080);
  EXPECT_FALSE(dos.call(0x3E00, nul).carry());
  EXPECT_FALSE(test::exists(lm.host("WORK/NUL.BIN")));

  // Reading back.
  dos.text("C:\\WORK\\DATA.BIN");
  const uint16_t reader = dos.call(0x3D00).ax;
  dos.call(0x4200, reader, 1, 0);
  dos::Registers read;
  read.ax = 0x3F00;
  read.bx = reader;
  read.cx = 100;
  read.ds = 0x3100;
  machine.interrupt(0x21, read);
  // From 64 KiB only the four bytes written remain, so a read of 100 returns 4, with no error for
  // the rest.
  EXPECT_EQ(read.ax, 4);
  EXPECT_EQ(memory.read8(0x3100, 3), 'd');
  dos.call(0x3E00, reader);
  // DATA.BIN is still the text at DS:DX, so 41h deletes that file.
  EXPECT_FALSE(dos.call(0x4100).carry());
  EXPECT_FALSE(test::exists(lm.host("WORK/DATA.BIN")));
}

TEST(DosFileFunctionsTest, FullDiskCreateUniqueAndTooManyHandles) {
  test::LauncherMachine lm;
  dos::Machine& machine = lm.machine();
  Dos dos{machine};
  dos.text("C:\\WORK\\");
  // 5Ah makes a name of its own and appends it to the path at DS:DX, so the buffer is read back
  // below to learn it.
  const dos::Registers unique = dos.call(0x5A00);
  ASSERT_FALSE(unique.carry());
  const std::string name = [&] {
    std::string s;
    for (uint16_t i = 0; machine.arena().memory.read8(Dos::kText, i); ++i)
      s.push_back(static_cast<char>(machine.arena().memory.read8(Dos::kText, i)));
    return s;
  }();
  // The path is 8 characters long and the made name 8 more, without an extension; substr(8)
  // therefore gives the bare file name.
  ASSERT_EQ(name.size(), std::strlen("C:\\WORK\\") + 8);
  EXPECT_TRUE(test::exists(lm.host("WORK/" + name.substr(8))));

  // Reserving space on a full disk writes nothing.
  lm.faults().write_budget = 100;
  // Writing one byte at 1000 needs 1001 bytes, more than the 100 allowed. The write has to report
  // 0 bytes and leave the file empty, not grown part of the way.
  dos.call(0x4200, unique.ax, 0, 1000);
  dos::Registers write;
  write.ax = 0x4000;
  write.bx = unique.ax;
  write.cx = 1;
  write.ds = 0x3000;
  machine.interrupt(0x21, write);
  EXPECT_EQ(write.ax, 0);
  EXPECT_EQ(test::read_file(lm.host("WORK/" + name.substr(8))).size(), 0u);
  lm.faults().write_budget = -1;

  // Fifteen more fill the table of twenty.
  for (int i = 0; i < 14; ++i) {
    // The call before appended its name here, so the bare directory has to be put back each time.
    dos.text("C:\\WORK\\");
    EXPECT_FALSE(dos.call(0x5A00).carry());
  }
  dos.text("C:\\WORK\\");
  EXPECT_EQ(dos.call(0x5A00).ax, 4);
}

TEST(DosFileFunctionsTest, ParseFileNameIntoAnFcb) {
  test::LauncherMachine lm;
  dos::Machine& machine = lm.machine();
  dos::Memory& memory = machine.arena().memory;
  struct Case {
    const char* text;
    uint8_t flags;
    uint8_t result;
    uint8_t drive;
    const char* name;  // 11 characters
    size_t consumed;
  };
  // Flag 1 skips leading separators. The result is 1 for wildcards and FFh for a drive that is not
  // there, though the name is still parsed. Drive 0 is the default, 3 is C and 17 is Q. A star
  // fills its field with question marks: x* becomes X and seven of them.
  const Case cases[] = {
      {"C:\\DL\\FILE.ZIP", 1, 0, 3, "           ", 2},  // stops at the backslash
      {"  file.zip rest", 1, 0, 0, "FILE    ZIP", 10},
      {",x*.b? y", 1, 1, 0, "X???????B? ", 6},
      {"q:name", 1, 0xFF, 17, "NAME       ", 6},
      {"", 1, 0, 0, "           ", 0},
      {"/c dir", 1, 0, 0, "           ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Dos dos{machine};
    dos.text(c.text);
    dos::Registers regs;
    regs.ax = static_cast<uint16_t>(0x2900 | c.flags);
    regs.ds = Dos::kText;
    // SI starts at 0, so its value afterwards is the number of characters used: two blanks and
    // "file.zip" make 10.
    regs.si = 0;
    regs.es = 0x3000;
    regs.di = 0;
    machine.interrupt(0x21, regs);
    EXPECT_EQ(regs.al(), c.result);
    EXPECT_EQ(regs.si, c.consumed);
    EXPECT_EQ(memory.read8(0x3000, 0), c.drive);
    std::string name;
    // Byte 0 of the FCB is the drive; bytes 1 to 11 are the name and extension, padded with blanks
    // and without a dot.
    for (uint16_t i = 1; i < 12; ++i) name.push_back(static_cast<char>(memory.read8(0x3000, i)));
    EXPECT_EQ(name, c.name);
  }
}

}  // namespace
