// The staging directory utility: creates a base directory and one numbered
// subdirectory per line, then prints the option text that names the base.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "dos/machine.h"

namespace zymdir {

// Exit status of a run that reached the directory steps with a failure.
constexpr int kExitSomeFailed = 1;
// Exit status of a command line with an option the program does not know.
constexpr int kExitBadOption = 2;

inline constexpr const char* kHelpText =
    "Usage: zymdir BASE-DIRECTORY HIGHEST-LINE\n"
    "Create the download staging directories of a bulletin board: BASE-DIRECTORY\n"
    "and one numbered subdirectory in it for each line from 0 to HIGHEST-LINE,\n"
    "then print the option text for the board's menus.\n"
    "\n"
    "BASE-DIRECTORY is a DOS path (F:\\STAGE) or a host path, which is shown in\n"
    "its DOS form; drives are mapped by DOS_DRIVE_<letter>=<host directory>.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status:\n"
    "  0  every directory is there at the end, or the usage text was shown\n"
    "  1  some directory could not be made\n"
    "  2  an option it does not know\n"
    "\n"
    "Full documentation: man zymdir\n";

inline constexpr const char* kVersionText =
    "zymdir (ZYMLAN) 1.00\n"
    "Copyright (C) 2026 ZYMLAN maintainers <maintainers@zymlan.org>\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Runs the utility on `args` (without the program name), writing to `out`.
// Returns the exit status: 0 for the usage text, 0 when every directory was
// created or already was a directory, else kExitSomeFailed.
int run(dos::Machine& machine, std::span<const std::string> args, std::FILE* out);

}  // namespace zymdir
