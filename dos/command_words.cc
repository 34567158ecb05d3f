#include "dos/command_words.h"

#include "dos/drives.h"

namespace dos {
namespace {

// MS-DOS 5's internal commands (those this interpreter leaves out too, such
// as CTTY and LOADHIGH) and its external programs, FIND, SORT and MORE
// among them, which the built-in drive provides.
constexpr std::string_view kWords[] = {
    "APPEND",   "ASSIGN",   "ATTRIB",   "BACKUP",   "BREAK",    "CALL",     "CD",       "CHCP",
    "CHDIR",    "CHKDSK",   "CLS",      "COMMAND",  "COMP",     "COPY",     "CTTY",     "DATE",
    "DEBUG",    "DEL",      "DIR",      "DISKCOMP", "DISKCOPY", "DOSKEY",   "DOSSHELL", "ECHO",
    "EDIT",     "EDLIN",    "EMM386",   "ERASE",    "EXE2BIN",  "EXIT",     "EXPAND",   "FASTOPEN",
    "FC",       "FDISK",    "FIND",     "FOR",      "FORMAT",   "GOTO",     "GRAFTABL", "GRAPHICS",
    "HELP",     "IF",       "JOIN",     "KEYB",     "LABEL",    "LH",       "LOADFIX",  "LOADHIGH",
    "MD",       "MEM",      "MIRROR",   "MKDIR",    "MODE",     "MORE",     "NLSFUNC",  "PATH",
    "PAUSE",    "PRINT",    "PROMPT",   "QBASIC",   "RD",       "RECOVER",  "REM",      "REN",
    "RENAME",   "REPLACE",  "RESTORE",  "RMDIR",    "SET",      "SETVER",   "SHARE",    "SHIFT",
    "SORT",     "SUBST",    "SYS",      "TIME",     "TREE",     "TRUENAME", "TYPE",     "UNDELETE",
    "UNFORMAT", "VER",      "VERIFY",   "VOL",      "XCOPY",
};

}  // namespace

std::span<const std::string_view> dos_command_words() { return kWords; }

bool is_dos_command_word(std::string_view program) {
  const size_t cut = program.find_last_of("\\/:");
  const std::string_view name = cut == std::string_view::npos ? program : program.substr(cut + 1);
  for (std::string_view word : kWords) {
    if (dos_iequal(name, word)) return true;
  }
  return false;
}

}  // namespace dos
