#include "launcher/dos_calls.h"

namespace zymlan::launcher {

dos::Registers int21(dos::Machine& machine, dos::Registers regs) {
  if (!machine.interrupt(dos::dos_function::kVector, regs)) regs.set_carry(true);
  return regs;
}

dos::Registers int67(dos::Machine& machine, dos::Registers regs) {
  if (!machine.interrupt(dos::EmsManager::kVector, regs)) regs.set_ah(0x80);
  return regs;
}

dos::Registers xms_call(dos::Machine& machine, dos::FarPtr entry, dos::Registers regs) {
  if (!machine.call_far(entry, regs)) regs.ax = 0;
  return regs;
}

void put_name(dos::Machine& machine, dos::FarPtr at, const std::string& name, dos::Registers& regs) {
  dos::Memory& memory = machine.arena().memory;
  for (size_t i = 0; i <= name.size(); ++i) {
    memory.write8(at.linear() + static_cast<uint32_t>(i), i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  }
  regs.ds = at.segment;
  regs.dx = at.offset;
}

bool dos_close(dos::Machine& machine, uint16_t handle) {
  dos::Registers regs;
  regs.ax = dos::function_ax(dos::dos_function::kClose);
  regs.bx = handle;
  return !int21(machine, regs).carry();
}

bool dos_delete(dos::Machine& machine, dos::FarPtr name) {
  dos::Registers regs;
  regs.ax = dos::function_ax(dos::dos_function::kDelete);
  regs.ds = name.segment;
  regs.dx = name.offset;
  return !int21(machine, regs).carry();
}

bool ems_map(dos::Machine& machine, uint16_t handle, uint16_t logical_page) {
  dos::Registers regs;
  regs.ax = dos::function_ax(dos::ems_function::kMap);  // into physical page 0
  regs.bx = logical_page;
  regs.dx = handle;
  return int67(machine, regs).ah() == 0;
}

bool ems_release(dos::Machine& machine, uint16_t handle) {
  dos::Registers regs;
  regs.ax = dos::function_ax(dos::ems_function::kDeallocate);
  regs.dx = handle;
  return int67(machine, regs).ah() == 0;
}

bool xms_free(dos::Machine& machine, dos::FarPtr entry, uint16_t handle) {
  dos::Registers regs;
  regs.ax = dos::function_ax(dos::xms_function::kFree);
  regs.dx = handle;
  return xms_call(machine, entry, regs).ax == 1;
}

namespace {

bool transfer(dos::Machine& machine, uint8_t function, uint16_t handle, dos::FarPtr at, uint16_t count) {
  dos::Registers regs;
  regs.ax = dos::function_ax(function);
  regs.bx = handle;
  regs.cx = count;
  regs.ds = at.segment;
  regs.dx = at.offset;
  const dos::Registers out = int21(machine, regs);
  return !out.carry() && out.ax == count;
}

}  // namespace

bool dos_read(dos::Machine& machine, uint16_t handle, dos::FarPtr at, uint16_t count) {
  return transfer(machine, dos::dos_function::kRead, handle, at, count);
}

bool dos_write(dos::Machine& machine, uint16_t handle, dos::FarPtr at, uint16_t count) {
  return transfer(machine, dos::dos_function::kWrite, handle, at, count);
}

}  // namespace zymlan::launcher
