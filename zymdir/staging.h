// Creating the staging directories, one "MkDir" line each.
#pragma once

#include <string>

#include "dos/file_system.h"
#include "zymdir/printer.h"

namespace zymdir {

// Creates `name` and reports it. True when it was created or already is a
// directory; a failure never stops the caller.
bool make_reported_directory(dos::FileSystem& files, const std::string& name, Printer& out);

// The base, then base\0 up to base\highest_line (none when it is negative).
// True when every one of them now is a directory.
bool make_staging_directories(dos::FileSystem& files, const std::string& base, int highest_line,
                              Printer& out);

}  // namespace zymdir
