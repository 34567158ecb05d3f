// Finding a program file as DOS does: the name as given, with .COM, .EXE
// and .BAT tried in that order when it has no extension, then each PATH
// entry in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dos/machine.h"
#include "launcher/launcher_state.h"

namespace zymlan::launcher {

// Results of find_program besides the errors of examine_path (-1 to -6).
namespace program_kind {
constexpr int16_t not_found = 0;
constexpr int16_t program = 1;
constexpr int16_t batch = 2;
constexpr int16_t interpreter_alone = 3;
}  // namespace program_kind
namespace program_error {
constexpr int16_t no_interpreter = -7;
constexpr int16_t no_memory = -8;
}  // namespace program_error

// 1 when the file exists and is not a directory, else 0.
int file_exists(dos::Machine& machine, const std::string& path);

// Tries `path` with ".COM", ".EXE", then ".BAT" appended: 1 for a program,
// 2 for a batch file, the extension left on the path; 0 with the path as
// it was. A .COM or .EXE name that stands for an extensionless executable
// host file counts after the three real files, as ".EXE"; a DOS command
// word never stands for one (command_words.h).
int try_extensions(dos::Machine& machine, std::string& path);

// Resolves the program name in `path` (a buffer of kProgramPathSize
// bytes); on success `path` holds the full path of the file found. A name
// with a drive or directory is never looked for along PATH; a PATH entry
// too long for the buffer is skipped, never cut.
int16_t find_program(dos::Machine& machine, LauncherState& state, std::string& path);
// The same with `search` standing for the value of PATH (nothing: unset).
int16_t find_program(dos::Machine& machine, LauncherState& state, std::string& path,
                     const std::optional<std::string>& search);

}  // namespace zymlan::launcher
