// The swapping launcher: one command run through the command interpreter
// with "/c", with ZYMLAN's memory in a swap store while the child runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/machine.h"
#include "launcher/launcher_state.h"
#include "launcher/resident.h"
#include "launcher/swap_layout.h"

namespace zymlan::launcher {

// Result words of the launch itself; the child's are those of
// swap_and_exec.
namespace launch_result {
constexpr uint16_t no_store = 0x0101;
constexpr uint16_t code_inside_resident_area = 0x0102;
constexpr uint16_t not_found = 0x0200;  // 0201h-0208h: the find_program error
constexpr uint16_t no_interpreter = 0x0207;
constexpr uint16_t no_memory_for_tail = 0x0208;
constexpr uint16_t tail_too_long = 0x020A;
constexpr uint16_t no_memory_for_environment = 0x0400;
}  // namespace launch_result

// Why a launch ran nothing, for the sysop, or null when the child ran.
// `swap_reached` is LauncherState's after the launch: from there on a
// result word may be the child's own (0101h is also a Ctrl-C end).
const char* launch_failure_text(uint16_t result, bool swap_reached);

// The first name tried for the swap file on DOS before 3.0.
constexpr std::string_view kSwapFileTemplate = "$$AAAAAA.AAA";

// The next name after `name` (the template's form at the end of a path)
// by the stepping rule, or false once every name up to $$ZZZZZZ.ZZZ has
// been had: the search goes no further than the template's own letters.
bool next_swap_file_name(std::string& path);

// `environment` holds "NAME=value" strings. A negative method word is
// chain mode: the process ends with the child's exit code.
uint16_t launch_swapped(dos::Machine& machine, LauncherState& state, const ResidentCode& code,
                        std::string_view program_word, std::string_view arguments, uint16_t method_word,
                        const std::vector<std::string>& environment, SwapPlacement placement = {});

}  // namespace zymlan::launcher
