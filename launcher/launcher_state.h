// The launcher's state: the fixed buffers of the command runner and the
// program resolution, as one plain struct that the service owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zymlan::launcher {

// Buffer sizes, terminator included. Texts are kept in std::string inside;
// these bound what may cross into and out of the routines.
constexpr size_t kProgramWordSize = 128;
constexpr size_t kProgramPathSize = 160;
constexpr size_t kInterpreterPathSize = 80;
constexpr size_t kInterpreterOptionsSize = 80;
constexpr size_t kDriveSize = 3;
constexpr size_t kDirectorySize = 66;
constexpr size_t kNameSize = 9;
constexpr size_t kExtensionSize = 5;
constexpr size_t kDirectoryScratchSize = 68;

// The longest text a buffer of `size` bytes holds.
constexpr size_t text_limit(size_t size) { return size - 1; }

// The parts of the last examined path.
struct PathParts {
  std::string drive;      // "C:"
  std::string directory;  // "\WORK\", or empty
  std::string name;       // at most 8 characters
  std::string extension;  // "." and at most 3 characters, or empty
};

struct LauncherState {
  // 0: every command runs through the command interpreter, unswapped.
  uint16_t swap_setting = 0;
  // Resolved once, kept for the run; empty while unresolved.
  std::string interpreter_path;
  // Options that COMSPEC carries after the path, followed by one blank.
  std::string interpreter_options;
  PathParts path_parts;
  // Set by the critical-error handler while a path is examined.
  uint16_t critical_error_seen = 0;
  // Whether the last swapped launch got as far as swapping out: before
  // that its result word names why nothing ran, after it the word may be
  // the child's own.
  bool swap_reached = false;
  // What system() gave at the last run with swapping off: the command
  // interpreter's exit code, 255 when a signal ended it, -1 when it could
  // not be started. Its callers still get 0.
  int system_status = 0;
};

}  // namespace zymlan::launcher
