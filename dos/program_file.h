// Which host file a DOS program name stands for. EXEC and the programs'
// own program search use the same rule, so what one finds the other runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/drives.h"
#include "dos/result.h"

namespace dos {

// The host file of a DOS program path: the regular file of that name when
// there is one; else, for a name ending in .EXE or .COM, an executable host
// file of the same name without the extension (so `unzip` answers for
// UNZIP.EXE and UNZIP.COM), unless that name is a DOS command word (see
// command_words.h). Fails with file_not_found when neither exists,
// and with the lookup's error for a bad drive or directory.
Result<std::string> program_host_file(const Drives& drives, std::string_view program);

// What the host tells of a program path without a read of its directory
// (host::find_direct on its last component): its host file when that is a
// regular file, and executable when `executable` asks for it; none; or, with
// `settled` false, nothing yet: only the directory's listing can tell.
struct DirectProgram {
  bool settled = false;
  std::optional<std::string> host_path;
};
DirectProgram direct_program_file(const Drives& drives, std::string_view program, bool executable);

// True when the DOS name has no file of its own and stands for an
// extensionless executable host file by the rule above.
bool is_extensionless_host_program(const Drives& drives, std::string_view program);

}  // namespace dos
