// The resident part of a swapped launch: the routines that run while the
// rest of ZYMLAN's memory is given up. Each is a host routine whose stub
// the launch copies to its place in the resident area; they reach their
// data through the PSP segment in DS, and touch only the resident area,
// the memory they restore, the store and the DOS, EMS and XMS calls.
//
//   resident_exec  CX = environment words, ES:SI = environment block,
//                  DX = program block size while the child runs. Shrinks,
//                  frees, runs the child, regrows and jumps to the swap-in
//                  at PSP:04B1h; in chain mode it ends the process instead.
//   swap_in_*      reads the store back, releases it and returns; ends the
//                  process with exit code 255 when it cannot.
//   prepare_block  BP = the scan position (updated). Makes the memory at
//                  the current descriptor's base free and large enough;
//                  carry set when it cannot.
#pragma once

#include <cstdint>

#include "dos/machine.h"

namespace zymlan::launcher {

struct ResidentCode {
  uint16_t prepare_block = 0;
  uint16_t resident_exec = 0;
  uint16_t swap_in_ems = 0;
  uint16_t swap_in_xms = 0;
  uint16_t swap_in_file = 0;
};

// Installs the routines in the machine; their numbers name them in stubs.
ResidentCode install_resident_code(dos::Machine& machine);

// The exit code of a swapped run whose memory cannot be taken back.
constexpr uint8_t kMemoryLostExitCode = 255;

}  // namespace zymlan::launcher
