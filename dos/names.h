// DOS's rules on names, with no host behind them: case, the 8.3 form,
// the names a new file may have, and wildcard templates.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dos {

// ASCII upper case, for words, drive letters and extensions; names in code
// page 437 take cp437_upper (dos/cp437_case.h).
char dos_upper(char c);
std::string dos_upper(std::string_view text);
bool dos_iequal(std::string_view a, std::string_view b);

// True for a character that DOS names may hold: neither a control, a blank
// (20h, FFh) nor one of " * + , . / : ; < = > ? [ \ ] |.
bool is_dos_name_char(char c);

// True when `name` is a valid DOS 8.3 name (case aside): a base of 1 to 8
// and an extension of up to 3 characters that DOS can hold (code page 437
// bytes from 80h to FEh among them), "." and "..".
bool is_valid_83_name(std::string_view name);

// What DOS makes of a name that a program gives: the base cut to 8
// characters and the extension to 3, and a final lone dot dropped, as DOS
// cuts names; nothing when no cut makes it an 8.3 name (no base, a second
// dot, a blank, a control character, one of " * + , / : ; < = > ? [ \ ] |).
// Case as given; "." and ".." stay as they are.
std::optional<std::string> dos_name_form(std::string_view name);
// The same in code page 437's upper case: the name a directory knows it by.
std::optional<std::string> dos_name_key(std::string_view name);

// True when DOS cannot give a new file or directory the last component of
// `path`: one that no cut to 8.3 makes a name DOS can hold (see
// dos_name_form).
bool is_new_name_refused(std::string_view path);

// The 11-character name-and-extension template of a pattern or name.
std::string name_template(std::string_view name);
void name_template(std::string_view name, char* out);  // 11 characters, no terminator
bool template_matches(std::string_view pattern_template, std::string_view name_template);

}  // namespace dos
