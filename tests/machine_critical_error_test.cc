// A drive that is not ready reaches the critical-error handler through
// vector 24h, whichever handler it points at at that moment.
#include <gtest/gtest.h>

#include "dos/machine.h"
#include "tests/support/scratch.h"

namespace {

TEST(MachineCriticalError, NotReadyDriveDispatchesInterrupt24h) {
  test::ScratchDir dir;
  dos::MachineOptions options;
  options.host_env = {"DOS_DRIVE_Q=" + dir / "gone"};
  options.host_cwd = dir.path();
  dos::Machine machine(std::move(options));
  dos::InterruptTable& table = machine.arena().interrupts;

  std::vector<dos::Registers> seen;
  const dos::FarPtr handler = table.install_handler([&](dos::Registers& regs) { seen.push_back(regs); });
  const dos::FarPtr before = table.get_vector(dos::InterruptTable::kCriticalError);
  table.set_vector(dos::InterruptTable::kCriticalError, handler);
  EXPECT_EQ(machine.files().attributes("Q:\\X").error(), dos::Error::not_ready);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].al(), 'Q' - 'A');
  EXPECT_EQ(seen[0].di, 0x0002);  // drive not ready
  EXPECT_EQ(seen[0].ah() & 0x80, 0);  // a disk error

  table.set_vector(dos::InterruptTable::kCriticalError, before);
  EXPECT_EQ(machine.drives().current_directory('q').error(), dos::Error::not_ready);
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
