// The words that DOS itself gives a meaning: the command interpreter's
// internal commands and the names of the programs that come with MS-DOS 5.
// A host program of such a name (`/usr/bin/find`, `/usr/bin/echo`) is never
// what a DOS user means by it, so the rule that lets an executable host file
// `prog` stand for PROG.EXE or PROG.COM never gives it one of these words:
// every program search and EXEC ask here first.
#pragma once

#include <span>
#include <string_view>

namespace dos {

// Every DOS command word, in upper case and alphabetical order.
std::span<const std::string_view> dos_command_words();

// True when the last component of `program` (a name or a DOS path without
// its extension: "FIND", "C:\USR\BIN\echo") is a DOS command word, in any
// case.
bool is_dos_command_word(std::string_view program);

}  // namespace dos
