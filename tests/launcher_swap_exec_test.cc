// A swapped child run on the simulated memory: the store written, the
// memory given to the child, and everything back where it was afterwards;
// and each way it can go wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "dos/memory/mcb.h"
#include "launcher/dos_calls.h"
#include "launcher/swap_exec.h"
#include "tests/support/launcher_machine.h"
#include "tests/support/scratch.h"

namespace {

using zymlan::launcher::method_bits::ems;
using zymlan::launcher::method_bits::file;
using zymlan::launcher::method_bits::keep_environment;
using zymlan::launcher::method_bits::unique_name;
using zymlan::launcher::method_bits::xms;

// The name has to exist twice: as a file, which start() creates in WORK, and as a program
// registered with the machine, which runs child() in its place.
constexpr char kChild[] = "C:\\WORK\\CHILD.COM";
constexpr uint32_t kConventionalEnd = 0xA0000;

// ZYMLAN's memory as a test lays it out: a patterned program block and
// three blocks after it, the middle one freed, so that the child's memory
// use merges free memory around the two extra blocks.
class SwapTest : public ::testing::Test {
 public:
  void SetUp() override { start({}); }

  // Builds a new machine and clears the record, the child's ending and both hooks, so a test can
  // call it once per case. Set end_, before_swap_ and scribble_extra_ after this call, or they are
  // lost.
  void start(const std::function<void(dos::MachineOptions&)>& adjust) {
    seen_ = {};
    end_ = {dos::ReturnCode::Termination::normal, 3, 0};
    before_swap_ = {};
    scribble_extra_.reset();
    lm_.file("WORK/CHILD.COM");
    make_dir(lm_.host("TEMP"));
    lm_.restart({}, [&](dos::MachineOptions& options) {
      // Beyond the resident area 0x1000 paragraphs are left to swap: 64 KiB, or four EMS pages of
      // 16 KiB. adjust runs afterwards and can therefore choose another size.
      options.arena.program_paragraphs = 0x1000 + zymlan::launcher::kResidentParagraphs;
      if (adjust) adjust(options);
    });
    dos::Machine& m = machine();
    code_ = zymlan::launcher::install_resident_code(m);
    // The blocks are 0x300, 0x80 and 0x123 paragraphs. The middle one keeps the two extra blocks
    // apart and is freed before the pattern is written, so the chain already has its final shape
    // by then.
    extra_a_ = m.arena().allocate_bytes(0x3000)->segment;
    const uint16_t gap = m.arena().allocate_bytes(0x800)->segment;
    extra_b_ = m.arena().allocate_bytes(0x123 * 16)->segment;
    m.arena().blocks.free_block(gap);
    pattern();
    m.add_program(kChild, [this](dos::Machine& machine, uint16_t psp) { return child(machine, psp); });
  }

  static void make_dir(const std::string& path) { test::make_dir(path); }

  dos::Machine& machine() { return lm_.machine(); }
  dos::Memory& memory() { return machine().arena().memory; }
  uint16_t psp() { return machine().arena().psp_segment; }

  // Every block from the main block on, free ones too, headers aside.
  void pattern() {
    // A fixed seed gives the same bytes on every run. A varying pattern also reveals data that
    // comes back shifted or from the wrong page, which a constant fill would hide.
    uint32_t x = 12345;
    const std::vector<dos::MemoryBlock> chain = machine().arena().blocks.blocks().value();
    for (const dos::MemoryBlock& block : chain) {
      if (block.mcb < psp() - 1) continue;
      uint32_t at = block.segment() * 16u;
      // In the main block the pattern starts behind the resident part, because the PSP and the
      // installed code below that point must still work when the swap runs.
      if (block.segment() == psp()) at += zymlan::launcher::resident::kEnd;
      for (const uint32_t end = (block.segment() + uint32_t{block.paragraphs}) * 16u; at < end; ++at) {
        x = x * 1103515245u + 12345u;
        memory().write8(at, static_cast<uint8_t>(x >> 16));
      }
    }
  }

  // Copies conventional memory and blanks what may rightly differ after a swap. run() takes one
  // copy before the swap and memory_restored() another after it, so both pass through the same
  // masks and the rest must match byte for byte.
  std::vector<uint8_t> snapshot() {
    std::span<const uint8_t> all = std::as_const(memory()).linear_bytes(0, kConventionalEnd);
    std::vector<uint8_t> out(all.begin(), all.end());
    // The launcher's own data area is rewritten by every launch.
    const uint32_t data = (psp() + zymlan::launcher::SwapPlacement{}.data_paragraph) * 16u;
    std::fill(out.begin() + data, out.begin() + data + zymlan::launcher::swap_data::kBytes, 0);
    // Free memory is nobody's: only its headers' type, owner and size count.
    const std::vector<dos::MemoryBlock> chain = machine().arena().blocks.blocks().value();
    for (const dos::MemoryBlock& block : chain) {
      if (!block.is_free()) continue;
      // The first 5 bytes of a header are type (1), owner (2) and size (2). The other 11 and the
      // block's body are blanked: for a free block of 0x80 paragraphs that is 11 + 2,048 = 2,059
      // bytes.
      std::fill_n(out.begin() + block.mcb * 16 + 5, 11 + block.paragraphs * 16, 0);
    }
    return out;
  }

  // The child: notes what it sees, then takes and scribbles over every byte
  // of free memory, merging and splitting blocks on the way.
  dos::ProgramEnd child(dos::Machine& m, uint16_t child_psp) {
    seen_.ran = true;
    // Read from ZYMLAN's PSP while the child runs; afterwards the swap-in has put the old value
    // back and nothing would be left to check.
    seen_.parent_environment = dos::Psp(m.arena().memory, psp()).environment();
    // The first word of DOS's EXEC parameter block is the segment of the environment handed to the
    // child.
    seen_.exec_environment = m.arena().memory.read16(psp(), zymlan::launcher::resident::kExecBlock);
    seen_.environment = dos::read_environment(m.arena().memory, dos::Psp(m.arena().memory, child_psp).environment()).strings;
    seen_.free_paragraphs = m.arena().blocks.block_paragraphs(child_psp).value();
    seen_.tail = dos::Psp(m.arena().memory, child_psp).command_tail();
    seen_.open_handles.clear();
    // The default handle table is the 20 bytes at 0x18 of the PSP, and 0xFF marks a closed entry.
    // What is open here is what the child inherited.
    for (uint16_t h = 0; h < 20; ++h)
      if (m.arena().memory.read8(child_psp, static_cast<uint16_t>(0x18 + h)) != 0xFF) seen_.open_handles.push_back(h);
    // Goes through interrupt 0x21 as a real program would, so that DOS's own allocation code
    // splits and merges the blocks.
    auto call = [&m](uint16_t ax, uint16_t bx, uint16_t es = 0) {
      dos::Registers regs;
      regs.ax = ax;
      regs.bx = bx;
      regs.es = es;
      m.interrupt(0x21, regs);
      return regs;
    };
    auto scribble = [&m](uint16_t segment, uint16_t paragraphs) {
      std::span<uint8_t> bytes = m.arena().memory.bytes(segment, paragraphs * 16u);
      std::memset(bytes.data(), 0xEE, bytes.size());
    };
    // Starts 0x10 paragraphs in, behind the child's 256-byte PSP, which DOS still needs to end the
    // process.
    scribble(static_cast<uint16_t>(child_psp + 0x10), static_cast<uint16_t>(seen_.free_paragraphs - 0x10));
    // Shrinks the child's block to its PSP alone, so that the memory just overwritten becomes free
    // for the allocations below.
    call(0x4A00, 0x10, child_psp);
    std::vector<uint16_t> blocks;
    for (const uint16_t size : {uint16_t{0x100}, uint16_t{0x2000}, uint16_t{0x10}}) blocks.push_back(call(0x4800, size).ax);
    // Freeing the middle block leaves a hole between two used ones. The request for 0xFFFF
    // paragraphs cannot succeed and returns the largest free size in BX, which is then taken as a
    // block of its own.
    call(0x4900, 0, blocks[1]);
    const uint16_t rest = call(0x4800, 0xFFFF).bx;
    blocks[1] = call(0x4800, rest).ax;
    for (uint16_t b : blocks) call(0x4900, 0, b);
    // With the blocks freed again, this request finds the largest run after merging. Filling it
    // also overwrites the places where the headers of the temporary blocks stood.
    const uint16_t largest = call(0x4800, 0xFFFF).bx;
    const uint16_t all = call(0x4800, largest).ax;
    scribble(all, largest);
    call(0x4900, 0, all);
    // Runs last, when the child has given back its extra blocks, so a hook can allocate memory or
    // break the store just before the swap-in.
    if (scribble_extra_) (*scribble_extra_)();
    return end_;
  }

  // Prepares the store, swaps and runs the child, and returns the result word. The environment
  // block is allocated before the snapshot, so it belongs to the memory that must come back
  // unchanged.
  uint16_t run(uint16_t method, const std::string& tail = "/c test", bool with_environment = true) {
    zymlan::launcher::SwapSession session(machine());
    environment_ = {};
    uint16_t length = 0;
    if (with_environment) {
      const std::vector<uint8_t> env = dos::encode_environment(std::vector<std::string>{"ZYM=swapped", "PATH=C:\\"}, "");
      // Rounds to whole paragraphs with 17 to 32 bytes to spare: an environment of 40 bytes gives
      // (40 + 32) / 16 = 4 paragraphs, or 64 bytes.
      length = static_cast<uint16_t>((env.size() + 32u) / 16u * 16u);
      const dos::ByteBlock block = *machine().arena().allocate_bytes(length);
      std::copy(env.begin(), env.end(), block.bytes.begin());
      environment_ = dos::FarPtr{block.segment, 0};
    } else {
      // Without a block of its own the child gets ZYMLAN's environment; the length stays 0 and the
      // pointer null.
      method |= keep_environment;
    }
    before_ = snapshot();
    if (zymlan::launcher::prepare_swap(session, method, lm_.host("TEMP").empty() ? "" : "C:\\TEMP\\") < 0) return 0x0101;
    // The store is already chosen and sized here, so a hook can change the machine between the
    // preparation and the swap itself.
    if (before_swap_) before_swap_();
    return zymlan::launcher::swap_and_exec(session, code_, method, kChild, tail, length, environment_);
  }

  bool memory_restored() {
    const std::vector<uint8_t> now = snapshot();
    for (size_t i = 0; i < now.size(); ++i) {
      if (now[i] != before_[i]) {
        ADD_FAILURE() << "memory differs first at " << std::hex << i << ": " << int{before_[i]} << " became " << int{now[i]};
        // Stops at the first difference: one wrong block would otherwise report thousands of
        // bytes.
        return false;
      }
    }
    return true;
  }
  // Counts whatever is in TEMP, so tests must not put files of their own there.
  size_t swap_files() { return test::list_dir(lm_.host("TEMP")).size(); }

  // Values are copied out while the child runs, because the memory they come from is overwritten
  // again before the test can look at it.
  struct Seen {
    bool ran = false;
    uint16_t parent_environment = 0;
    uint16_t exec_environment = 0;
    std::vector<std::string> environment;
    uint16_t free_paragraphs = 0;
    std::string tail;
    std::vector<uint16_t> open_handles;
  } seen_;
  test::LauncherMachine lm_;
  zymlan::launcher::ResidentCode code_;
  uint16_t extra_a_ = 0;
  uint16_t extra_b_ = 0;
  dos::FarPtr environment_;
  std::vector<uint8_t> before_;
  dos::ProgramEnd end_{dos::ReturnCode::Termination::normal, 3, 0};
  std::function<void()> before_swap_;
  // Runs at the end of the child.
  std::optional<std::function<void()>> scribble_extra_;
};

TEST_F(SwapTest, RoundTripThroughEachStoreLeavesTheMemoryByteIdentical) {
  struct Case {
    const char* name;
    uint16_t method;
    bool environment;
  };
  const Case cases[] = {
      {"ems", ems, true}, {"xms", xms, true}, {"file", file | unique_name, true},
      {"ems, environment kept", ems, false}, {"file, environment kept", file | unique_name, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start({});
    const uint16_t own_environment = dos::Psp(memory(), psp()).environment();
    // The high byte tells how the launch ended and the low byte carries the exit code: a normal
    // end is 0 and the child exits with 3, hence 0x0003.
    EXPECT_EQ(run(c.method, "/c test", c.environment), 0x0003);
    ASSERT_TRUE(seen_.ran);
    EXPECT_TRUE(memory_restored());
    EXPECT_EQ(dos::Mcb(memory(), static_cast<uint16_t>(extra_a_ - 1)).owner(), psp());
    EXPECT_EQ(dos::Mcb(memory(), static_cast<uint16_t>(extra_b_ - 1)).owner(), psp());
    EXPECT_EQ(machine().arena().blocks.blocks().ok(), true);
    EXPECT_EQ(dos::Psp(memory(), psp()).environment(), own_environment);
    EXPECT_EQ(seen_.tail, "/c test");
    // The child had all but the resident area and the environment copy.
    EXPECT_GT(seen_.free_paragraphs, 0x9000);
    // With a new environment, its copy sits directly behind the resident area and ZYMLAN's PSP
    // shows segment 0 while the child runs. The round trip must then restore the old segment, as
    // checked above.
    if (c.environment) {
      EXPECT_EQ(seen_.exec_environment, psp() + zymlan::launcher::kResidentParagraphs);
      EXPECT_EQ(seen_.parent_environment, 0);
      EXPECT_EQ(seen_.environment, (std::vector<std::string>{"ZYM=swapped", "PATH=C:\\"}));
    } else {
      EXPECT_EQ(seen_.parent_environment, own_environment);
      EXPECT_FALSE(seen_.environment.empty());
    }
    EXPECT_EQ(machine().ems().open_handles(), 0u);
    EXPECT_EQ(machine().xms().open_handles(), 0u);
    EXPECT_EQ(swap_files(), 0u);
  }
}

TEST_F(SwapTest, ChildEndingsAndAFailedExec) {
  struct Case {
    const char* name;
    dos::ProgramEnd end;
    bool remove_program;
    uint16_t result;
  };
  // Ctrl-C shows as 1 in the high byte. A failed EXEC gives 3 there with DOS's error code below
  // it, and error 2 is file not found, hence 0x0302.
  const Case cases[] = {
      {"exit 3", {dos::ReturnCode::Termination::normal, 3, 0}, false, 0x0003},
      {"ctrl-c", {dos::ReturnCode::Termination::ctrl_c, 0, 0}, false, 0x0100},
      {"program gone", {}, true, 0x0302},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start({});
    end_ = c.end;
    // The program is removed after the store is prepared, so EXEC fails with ZYMLAN already
    // swapped out and the memory must come back without a child having run.
    if (c.remove_program) before_swap_ = [this] { std::remove(lm_.host("WORK/CHILD.COM").c_str()); };
    EXPECT_EQ(run(xms), c.result);
    EXPECT_TRUE(memory_restored());
  }
}

TEST_F(SwapTest, TheStoreFallsThroughToTheNextKind) {
  struct Case {
    const char* name;
    std::function<void(dos::MachineOptions&)> adjust;
    uint16_t method;
    int8_t expected;
  };
  const Case cases[] = {
      {"ems 3.2", [](dos::MachineOptions& o) { o.ems.version = 0x32; }, 0x0007, zymlan::launcher::store_method::ems},
      {"ems 2.x", [](dos::MachineOptions& o) { o.ems.version = 0x20; }, 0x0007, zymlan::launcher::store_method::xms},
      {"no EMMXXXX0", [](dos::MachineOptions& o) { o.ems.present = false; }, 0x0007, zymlan::launcher::store_method::xms},
      {"xms first", {}, 0x0017, zymlan::launcher::store_method::xms},
      {"both refused",
       [](dos::MachineOptions& o) {
         o.ems.refuse_allocation = true;
         o.xms.refuse_allocation = true;
       },
       0x0007, zymlan::launcher::store_method::file},
      {"nothing allowed works", [](dos::MachineOptions& o) { o.xms.present = false; }, 0x0012,
       zymlan::launcher::store_method::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.adjust);
    zymlan::launcher::SwapSession session(machine());
    // The returned method and the one recorded in the control data have to agree. release_store
    // follows in every case, so it must also accept a session that got no store.
    EXPECT_EQ(zymlan::launcher::prepare_swap(session, c.method | unique_name, "C:\\TEMP\\"), c.expected);
    EXPECT_EQ(session.control().method(), c.expected);
    zymlan::launcher::release_store(session);
  }
}

TEST_F(SwapTest, StoreSizesAndLayout) {
  // The main block alone, exactly one page: 1,024 paragraphs.
  start([](dos::MachineOptions& o) { o.arena.program_paragraphs = 1024 + zymlan::launcher::kResidentParagraphs; });
  machine().arena().blocks.free_block(extra_a_);
  machine().arena().blocks.free_block(extra_b_);
  zymlan::launcher::SwapSession session(machine());
  const uint16_t free_pages = machine().ems().free_pages();
  ASSERT_EQ(zymlan::launcher::prepare_swap(session, ems | keep_environment, ""), zymlan::launcher::store_method::ems);
  EXPECT_EQ(session.control().extra_count(), 0);
  EXPECT_EQ(session.control().first_extra_mcb(), 0);
  // 1,024 paragraphs of 16 bytes are 16,384 bytes, exactly one EMS page. The resident area is not
  // stored; counting it would take a second page.
  EXPECT_EQ(machine().ems().free_pages(), free_pages - 1);
  zymlan::launcher::release_store(session);

  // One extra block after a main block that fills its page: its
  // descriptor opens the second page; 1,024 + 2 + size paragraphs in KiB.
  start([](dos::MachineOptions& o) { o.arena.program_paragraphs = 1024 + zymlan::launcher::kResidentParagraphs; });
  machine().arena().blocks.free_block(extra_b_);
  zymlan::launcher::SwapSession two(machine());
  ASSERT_EQ(zymlan::launcher::prepare_swap(two, ems | keep_environment, ""), zymlan::launcher::store_method::ems);
  EXPECT_EQ(two.control().extra_count(), 1);
  EXPECT_EQ(two.control().first_extra_mcb(), extra_a_ - 1);
  // The two descriptors are filled in by hand because swap_out_ems is called directly here. The
  // extra block counts as 0x301 paragraphs, its 0x300 plus one for its header, and its descriptor
  // takes one more.
  two.current().set(two.control().own_mcb(), 1024 + zymlan::launcher::kResidentParagraphs, zymlan::launcher::kMainBlockOffset, 1024, 1);
  two.next().set(static_cast<uint16_t>(extra_a_ - 1), 0x300, 0, 0x301, 0);
  ASSERT_EQ(zymlan::launcher::swap_out_ems(two), 0);
  // The main block fills logical page 0 and the descriptor takes the first paragraph of logical
  // page 1. Two pages have thus been started and one paragraph of the second is used.
  EXPECT_EQ(two.ems_page, 2);
  EXPECT_EQ(two.ems_offset, 1);
  ASSERT_TRUE(zymlan::launcher::ems_map(machine(), two.control().store_handle(), 1));
  // Words 0 and 6 of the stored descriptor are the first and fourth values given to set(): the
  // header's segment and the paragraphs to store.
  EXPECT_EQ(memory().read16(dos::kEmsFrameSegment, 0), extra_a_ - 1);
  EXPECT_EQ(memory().read16(dos::kEmsFrameSegment, 6), 0x301);
  zymlan::launcher::release_store(two);

  zymlan::launcher::SwapSession kib(machine());
  const uint16_t free_kib = machine().xms().free_kib();
  ASSERT_EQ(zymlan::launcher::prepare_swap(kib, xms | keep_environment, ""), zymlan::launcher::store_method::xms);
  // A KiB is 64 paragraphs and a started one counts whole: 1,024 + 768 + 2 = 1,794 paragraphs, and
  // (1,794 + 63) / 64 = 29 KiB.
  EXPECT_EQ(machine().xms().free_kib(), free_kib - (1024 + 0x300 + 2 + 63) / 64);
  zymlan::launcher::release_store(kib);
}

TEST_F(SwapTest, SwapFileNamesAndSpaceReservation) {
  zymlan::launcher::SwapSession session(machine());
  ASSERT_EQ(zymlan::launcher::prepare_swap(session, file | unique_name | keep_environment, "C:\\TEMP\\"),
            zymlan::launcher::store_method::file);
  const std::string name = session.control().swap_file_name();
  EXPECT_EQ(name.substr(0, 8), "C:\\TEMP\\");
  EXPECT_EQ(name.size(), 16u);
  const std::vector<std::string> files = test::list_dir(lm_.host("TEMP"));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(name.substr(8), files[0]);
  // Space reserved for the whole store.
  const uint32_t paragraphs = 0x1000 + 0x300 + 2 + 0x123 + 2;
  EXPECT_EQ(test::read_file(lm_.host("TEMP/" + files[0])).size(), paragraphs * 16u);
  zymlan::launcher::release_store(session);
  EXPECT_EQ(swap_files(), 0u);

  // A given name; then a full disk: no store, no file left.
  zymlan::launcher::SwapSession named(machine());
  ASSERT_EQ(zymlan::launcher::prepare_swap(named, file, "C:\\TEMP\\$$AAAAAA.AAA"), zymlan::launcher::store_method::file);
  EXPECT_EQ(test::list_dir(lm_.host("TEMP")), (std::vector<std::string>{"$$AAAAAA.AAA"}));
  zymlan::launcher::release_store(named);
  // 4,096 bytes are far less than the store needs, so reserving the space fails. Both ways of
  // creating the file must then delete it again.
  lm_.faults().write_budget = 4096;
  for (const uint16_t method : {file, static_cast<uint16_t>(file | unique_name)}) {
    zymlan::launcher::SwapSession full(machine());
    EXPECT_EQ(zymlan::launcher::prepare_swap(full, method, method & unique_name ? "C:\\TEMP\\" : "C:\\TEMP\\$$AAAAAA.AAA"),
              zymlan::launcher::store_method::none);
    EXPECT_EQ(swap_files(), 0u);
  }
  // Not reserving, then the writes fill the disk: 0x0502 and no file.
  lm_.faults().write_budget = 4096;
  // Without the reservation prepare_swap succeeds, and the full disk shows up while the memory is
  // being written out, before the child starts.
  EXPECT_EQ(run(file | unique_name | zymlan::launcher::method_bits::no_reserve), 0x0502);
  EXPECT_EQ(swap_files(), 0u);
  EXPECT_FALSE(seen_.ran);
}

TEST_F(SwapTest, FailuresBeforeTheChildLeaveZymlanAsItWas) {
  struct Case {
    const char* name;
    std::function<void(dos::MachineOptions&)> adjust;
    uint16_t method;
    std::function<void(SwapTest&)> before;
    uint16_t result;
  };
  const Case cases[] = {
      // The second map is the second page of the main block.
      {"ems map fails", [](dos::MachineOptions& o) { o.ems.fail_map_at = 2; }, ems, {}, 0x0502},
      {"xms move fails", [](dos::MachineOptions& o) { o.xms.fail_move_at = 2; }, xms, {}, 0x0502},
      {"extra block vanished", {}, file | unique_name,
       [](SwapTest& t) { t.machine().arena().blocks.free_block(t.extra_b_); }, 0x0501},
      {"code in the resident area", {}, xms, {}, 0x0102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.adjust);
    if (c.before) before_swap_ = [this, &c] { c.before(*this); };
    uint16_t result = 0;
    if (c.result == 0x0102) {
      zymlan::launcher::SwapSession session(machine(), zymlan::launcher::SwapPlacement{0x0050, 0x0080});
      EXPECT_EQ(zymlan::launcher::prepare_swap(session, c.method, ""), zymlan::launcher::store_method::code_inside_resident_area);
      // Called although the preparation was refused: swap_and_exec has to return 0x0102 by itself
      // and start no child.
      result = zymlan::launcher::swap_and_exec(session, code_, c.method, kChild, "", 0, {});
    } else {
      result = run(c.method);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(seen_.ran);
    EXPECT_EQ(machine().ems().open_handles(), 0u);
    EXPECT_EQ(machine().xms().open_handles(), 0u);
    EXPECT_EQ(swap_files(), 0u);
    // 20 is the size of DOS's default handle table, so a failed swap must not leave the PSP with
    // another count.
    EXPECT_EQ(dos::Psp(memory(), psp()).handle_count(), 20);
  }
}

// Once the child has run, ZYMLAN's code and data may be overwritten, so when they cannot be
// restored there is nothing to return to. The program ends with 255, seen here as a ProgramExit.
TEST_F(SwapTest, MemoryThatCannotBeTakenBackEndsWith255) {
  struct Case {
    const char* name;
    std::function<void(dos::MachineOptions&)> adjust;
    uint16_t method;
    std::function<void(SwapTest&)> during;
    bool store_left;
  };
  const Case cases[] = {
      // The next map or move after the child is the swap-in's first.
      {"ems map fails in swap-in", {}, ems,
       [](SwapTest& t) { t.machine().ems().options().fail_map_at = t.machine().ems().map_calls() + 1; }, false},
      {"xms move fails in swap-in", {}, xms,
       [](SwapTest& t) { t.machine().xms().options().fail_move_at = t.machine().xms().move_calls() + 1; }, false},
      {"swap file deleted", {}, file | unique_name,
       [](SwapTest& t) {
         for (const std::string& f : test::list_dir(t.lm_.host("TEMP"))) std::remove(t.lm_.host("TEMP/" + f).c_str());
       },
       false},
      {"extra block's place taken", {}, xms,
       [](SwapTest& t) {
         // Small blocks up to the first one in the extra block's old
         // place, which stays (as DOS's own); the others go again.
         std::vector<uint16_t> taken;
         for (;;) {
           dos::Registers regs;
           regs.ax = 0x4800;
           regs.bx = 1;
           t.machine().interrupt(0x21, regs);
           if (regs.ax >= t.extra_a_) {
             // DOS frees the blocks of a process when it ends. With owner 8, DOS's own mark, this
             // one outlives the child and blocks the place the swap-in needs.
             dos::Mcb(t.memory(), static_cast<uint16_t>(regs.ax - 1)).set_owner(0x0008);
             break;
           }
           taken.push_back(regs.ax);
         }
         for (const uint16_t b : taken) t.machine().arena().blocks.free_block(b);
       },
       false},
      {"child stays resident", {}, file | unique_name, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.adjust);
    if (c.during) scribble_extra_ = [this, &c] { c.during(*this); };
    // This is the one case whose last field is not zero, and the one whose swap file is expected
    // to remain.
    if (c.store_left) end_ = {dos::ReturnCode::Termination::normal, 0, 0x100};
    try {
      run(c.method);
      ADD_FAILURE() << "returned";
    } catch (const dos::ProgramExit& exit) {
      EXPECT_EQ(exit.code, 255);
    }
    // Shows that the failure came after the child; an error during the swap-out would leave this
    // false.
    EXPECT_TRUE(seen_.ran);
    EXPECT_EQ(machine().ems().open_handles(), 0u);
    EXPECT_EQ(machine().xms().open_handles(), 0u);
    EXPECT_EQ(swap_files(), c.store_left ? 1u : 0u);
  }
}

TEST_F(SwapTest, AnEnlargedHandleTableIsNotInheritedAndComesBackIntact) {
  // Two files open, then a table of 30 handles in a block of ZYMLAN's.
  for (int i = 0; i < 2; ++i) {
    dos::Registers regs;
    regs.ax = 0x3C00;
    zymlan::launcher::put_name(machine(), {0x0050, 0}, "C:\\WORK\\OPEN" + std::to_string(i), regs);
    ASSERT_FALSE(zymlan::launcher::int21(machine(), regs).carry());
  }
  const uint16_t table = machine().arena().allocate_bytes(30)->segment;
  for (uint16_t h = 0; h < 30; ++h)
    memory().write8(table, h, h < 20 ? memory().read8(psp(), static_cast<uint16_t>(0x18 + h)) : 0xFF);
  // Word 0x32 of the PSP is the number of handles, 0x34 and 0x36 the offset and segment of the
  // table. DOS finds open files through these, so all three must agree.
  memory().write16(psp(), 0x32, 30);
  memory().write16(psp(), 0x34, 0);
  memory().write16(psp(), 0x36, table);
  std::vector<uint8_t> own(30);
  for (uint16_t h = 0; h < 30; ++h) own[h] = memory().read8(table, h);

  EXPECT_EQ(run(xms), 0x0003);
  // The child sees the five standard handles and neither of the two files opened above.
  EXPECT_EQ(seen_.open_handles, (std::vector<uint16_t>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(memory_restored());
  EXPECT_EQ(memory().read16(psp(), 0x32), 30);
  EXPECT_EQ(memory().read16(psp(), 0x36), table);
  for (uint16_t h = 0; h < 30; ++h) EXPECT_EQ(memory().read8(table, h), own[h]);
}

TEST_F(SwapTest, ChainModeEndsWithTheChildsExitCode) {
  struct Case {
    const char* name;
    bool remove_program;
    int code;
  };
  for (const Case& c : {Case{"child", false, 3}, Case{"no program", true, 2}}) {
    SCOPED_TRACE(c.name);
    start({});
    if (c.remove_program) std::remove(lm_.host("WORK/CHILD.COM").c_str());
    zymlan::launcher::SwapSession session(machine());
    try {
      // Chain mode needs no prepare_swap and does not come back: the child's exit code 3 becomes
      // ZYMLAN's own. If the program is missing, the code is 2, DOS's error for file not found.
      zymlan::launcher::swap_and_exec(session, code_, 0x8000, kChild, "/c x", 0, {});
      ADD_FAILURE() << "returned";
    } catch (const dos::ProgramExit& exit) {
      EXPECT_EQ(exit.code, c.code);
    }
    EXPECT_EQ(seen_.ran, !c.remove_program);
  }
}

}  // namespace
