// The program's own fixed texts.
#pragma once

namespace zymlan {

// These constants are inline, so the header can be included in several source files and still give
// one definition of each.
inline constexpr const char* kProgramName = "ZYMLAN";
inline constexpr const char* kVersion = "v1.00";

// The package's version, as `--version` and the manual pages give it.
inline constexpr const char* kPackageVersion = "1.00";

// A printf format with one %s, for the version. The adjacent literals join into one string, so
// each line needs its own \n, and a percent sign added to the text would have to be doubled.
inline constexpr const char* kVersionFormat =
    "zymlan (ZYMLAN) %s\n"
    "Copyright (C) 2026 ZYMLAN maintainers <maintainers@zymlan.org>\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

inline constexpr const char* kHelpText =
    "Usage: zymlan REQUEST-DIRECTORY [LOG-FILE] [/T#] [/V]\n"
    "  or:  zymlan --check REQUEST-DIRECTORY [LOG-FILE] [/T#] [/V]\n"
    "  or:  zymlan --stats DIRECTORY\n"
    "Answer the request files that a DOS bulletin board writes into\n"
    "REQUEST-DIRECTORY (a DOS path such as R:\\, or a host path), and log each\n"
    "event to LOG-FILE when one is given.\n"
    "\n"
    "  /T#              look at the request directory every # seconds (0 to 60,\n"
    "                     default 1)\n"
    "  /V               plain console output instead of the full screen\n"
    "      --check      check the drive settings, the request directory, Zymlan.Cfg\n"
    "                     and ZYMLAN.DAT of this command line, say what was\n"
    "                     found, and exit; nothing is started or changed\n"
    "      --stats DIRECTORY  print the statistics report of the ZYMLAN.DAT in\n"
    "                     DIRECTORY, as a STATS request answers it, and exit\n"
    "      --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "\n"
    "Drives are mapped by DOS_DRIVE_<letter>=<host directory> in the environment;\n"
    "C: is the host root unless mapped. ZYMLAN.DAT and Zymlan.Cfg are in the\n"
    "current directory.\n"
    "\n"
    "Exit status:\n"
    "  0    stopped (F3, Ctrl-C, a stop signal), or the usage text, --help,\n"
    "         --version, --stats, or --check that found all well\n"
    "  1    --check found something wrong, --stats found no statistics file\n"
    "  1-255  the errorlevel of an EXIT request\n"
    "  254  not started: a wrong command line, a request directory too long or\n"
    "         on no drive, or another ZYMLAN already serving it\n"
    "  255  the memory of a swapped command could not be taken back\n"
    "\n"
    "Full documentation: man zymlan\n";

// Takes exactly one string argument. The two line breaks at the end leave an empty line between
// the banner and whatever is printed next.
inline constexpr const char* kBannerFormat = "Zymarch Local Area Network (ZYM/LAN) Interface %s\n\n";

// An array of separate lines, not one joined string: the comma after each literal matters, because
// without it the compiler would silently merge two entries into one. The size is deduced from the
// list, so code that prints it should loop over the array rather than count on a fixed number.
// Each entry carries its own line break, and an empty line is an entry of its own.
inline constexpr const char* kUsageLines[] = {
    "Call with the drive:directory where ZYM/LAN will find Zym.Vcp generated\n",
    "request files. The path is configured via the Zym.Vcp SysOp Control Panel\n",
    "screen 5 selection -- [Path to write request file].\n",
    "\n",
    "  zymlan d:\\zym\\   [d:\\zymlan.log] [/T#] [/V]\n",
    "\n",
    "     d:\\zym\\     is the path identified in SysOp Control Panel\n",
    "                 screen 5 [Path to write request file]. This drive MUST\n",
    "                 be visible to both the BBS machine and the ZYM/LAN computer.\n",
    "\n",
    "     d:\\zymlan.log   is the optional location for the program to write\n",
    "                 an activity log. If the parameter is omitted the log\n",
    "                 will not be written. The file must be on the ZYM/LAN computer.\n",
    "\n",
    "     /T#         The internal timer will look for requests every # seconds.\n",
    "     /V          Turns off fullscreen operation.\n",
    "\n",
    "The ZYM/LAN machine must also be able to access the configured 'Path to\n",
    "download dirs' defined in Zym.Vcp SysOp control panel screen 1.\n",
};

}  // namespace zymlan
