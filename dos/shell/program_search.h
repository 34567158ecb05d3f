// Finding an external command as DOS does: in the directory given, else the
// current directory and then each PATH entry; without an extension .COM,
// .EXE and .BAT in that order. A .COM or .EXE name with no host file of that
// name stands for the executable host file without the extension, unless
// the name is a DOS command word (command_words.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/result.h"

namespace dos {
class Machine;
}

namespace dos::shell {

struct FoundProgram {
  std::string host_path;
  bool batch = false;
};

// `path_list` is the DOS PATH value. Fails with file_not_found when nothing
// is found, for a name with wildcards, and for an extension other than
// .COM, .EXE and .BAT.
Result<FoundProgram> find_external(const Machine& machine, std::string_view path_list,
                                   std::string_view word);

}  // namespace dos::shell
