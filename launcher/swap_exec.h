// The step of a swapped launch that gives up the memory: writes it into
// the store that prepare_swap set up, installs the resident part, runs the
// child from there and, back in ZYMLAN, hands over the child's result.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/resident.h"
#include "launcher/swap_store.h"

namespace zymlan::launcher {

// Result words besides the child's return code (type in the high byte,
// exit code in the low) and 03nn for an EXEC that failed with DOS error nn.
namespace swap_result {
constexpr uint16_t exec_failed = 0x0300;
constexpr uint16_t code_inside_resident_area = 0x0102;
constexpr uint16_t extra_block_vanished = 0x0501;
constexpr uint16_t store_write_failed = kStoreWriteFailed;
// The command tail does not fit the 126 characters DOS passes on.
constexpr uint16_t tail_too_long = 0x020A;
}  // namespace swap_result

// The longest program path the resident area holds, terminator aside.
constexpr size_t kResidentPathLength = 81 - 1;

// `mode` is the method word: positive swaps through the store of
// prepare_swap, negative is chain mode (the process ends with the child's
// exit code and this does not return). `environment_length` is a multiple
// of 16 (0: the child inherits ZYMLAN's own block) and `environment` the
// paragraph-aligned block.
uint16_t swap_and_exec(SwapSession& session, const ResidentCode& code, uint16_t mode, const std::string& program_path,
                       const std::string& command_tail, uint16_t environment_length, dos::FarPtr environment);

}  // namespace zymlan::launcher
