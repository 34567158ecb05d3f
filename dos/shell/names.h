// DOS path texts taken apart, and wildcard names filled in from a match.
#pragma once

#include <string>
#include <string_view>

namespace dos::shell {

bool has_wildcards(std::string_view text);

// "D:\DL\FILE.ZIP" -> "D:\DL\" and "FILE.ZIP"; "D:FILE" -> "D:" and "FILE".
struct PathParts {
  std::string_view directory;  // with its closing separator or colon
  std::string_view name;
};
PathParts split_path(std::string_view path);

// Joins a directory text and a name, adding a backslash unless the
// directory is empty or ends in '\', '/' or ':'.
std::string join_path(std::string_view directory, std::string_view name);

// The name that a target with wildcards gives a matched name, as REN and
// COPY make it: each '?' (and what '*' stands for) takes the matched name's
// character in that place of the 8.3 fields; other characters stay as typed.
std::string fill_wildcards(std::string_view target, std::string_view matched);

}  // namespace dos::shell
