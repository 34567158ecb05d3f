/*
 * Tries four candidates in order and stops at the first that examine_path reports as a directory
 * without the read-only bit.
 */
#include "launcher/swap_directory.h"

#include <optional>
#include <string_view>

#include "dos/process.h"
#include "launcher/examine_path.h"

namespace zymlan::launcher {

int find_swap_directory(dos::Machine& machine, LauncherState& state, std::string& directory) {
  std::optional<std::string> candidates[] = {dos::getenv(machine, "TMP"), dos::getenv(machine, "TEMP"),
                                             std::string(".\\"), std::string("\\")};
  for (const std::optional<std::string>& candidate : candidates) {
    if (!candidate || candidate->size() > text_limit(kProgramPathSize)) continue;
    directory = *candidate;
    // The sign is tested first because a negative answer such as -1 would also have the directory
    // bit set.
    int16_t bits = examine_path(machine, state, directory, state.path_parts, directory);
    if (bits > 0 && (bits & path_bits::is_directory) && !(bits & path_bits::read_only)) return 1;
  }
  directory.clear();
  return 0;
}

}  // namespace zymlan::launcher
