// The path examiner: splits a DOS path into drive, directory, name and
// extension, makes a given directory absolute, and tells whether the name is
// an existing file or directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/machine.h"
#include "launcher/launcher_state.h"

namespace zymlan::launcher {

// Result bits of examine_path (non-negative results).
namespace path_bits {
constexpr int16_t wildcard = 0x0001;
constexpr int16_t extension = 0x0002;
constexpr int16_t name = 0x0004;
constexpr int16_t directory = 0x0008;
constexpr int16_t drive = 0x0010;
constexpr int16_t exists = 0x0020;
// Bits 8 to 14: the attribute byte of what was found, masked with 0x7F.
constexpr int attribute_shift = 8;
constexpr int16_t read_only = 0x0100;
constexpr int16_t is_directory = 0x1000;
}  // namespace path_bits

// Error results of examine_path.
namespace path_error {
constexpr int16_t no_current_directory = -1;
constexpr int16_t no_directory = -2;
constexpr int16_t invalid_name = -3;
constexpr int16_t invalid_drive = -4;
constexpr int16_t directory_too_long = -5;
constexpr int16_t critical_error = -6;
}  // namespace path_error

// Examines `path`, fills `parts` and writes drive, directory, name and
// extension concatenated into `full_path` (empty on an error). `full_path`
// may be the string `path` views. The drive's current directory is changed
// only for a moment and always put back.
int16_t examine_path(dos::Machine& machine, LauncherState& state, std::string_view path,
                     PathParts& parts, std::string& full_path);

}  // namespace zymlan::launcher
