// The program's own fixed texts.
#pragma once

namespace zymlan {

inline constexpr const char* kProgramName = "ZYMLAN";
inline constexpr const char* kVersion = "v1.00";

inline constexpr const char* kBannerFormat = "Zymarch Local Area Network (ZYM/LAN) Interface %s\n\n";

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
