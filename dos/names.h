// DOS's rules on names, with no host behind them: case, the 8.3 form,
// the names a new file may have, and wildcard templates.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// ASCII upper case, the only case folding DOS names know.
char dos_upper(char c);
std::string dos_upper(std::string_view text);
bool dos_iequal(std::string_view a, std::string_view b);

// True when `name` is a valid DOS 8.3 name (case aside).
bool is_valid_83_name(std::string_view name);

// True when DOS cannot give a new file or directory the last component of
// `path`: one holding a wildcard, a control character or one of
// " + , ; = [ ] < > | :. Long names are the host's and stay allowed.
bool is_new_name_refused(std::string_view path);

// The 11-character name-and-extension template of a pattern or name.
std::string name_template(std::string_view name);
void name_template(std::string_view name, char* out);  // 11 characters, no terminator
bool template_matches(std::string_view pattern_template, std::string_view name_template);

}  // namespace dos
