// A DOS command tail turned into a host program's argument vector.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

class Drives;

// Splits a command tail as the DOS C run-time's start-up code does: blanks
// and tabs separate arguments, double quotes group blanks into one argument
// and are removed; every other character, backslashes included, is literal.
std::vector<std::string> split_arguments(std::string_view tail);

// An argument that is a DOS path on a mapped drive, given as a host path:
// one that starts with a mapped drive letter and a colon, or one with a
// backslash whose directory part exists (or that names an existing entry).
// Anything else comes back unchanged.
std::string host_argument(const Drives& drives, std::string_view argument);

// The host argument vector of a command tail: split, then each DOS path
// argument turned into its host path.
std::vector<std::string> host_arguments(const Drives& drives, std::string_view tail);

// A host path that host_arguments made of a DOS path argument, with that
// argument as it was split from the tail.
struct PathArgument {
  std::string host;
  std::string dos;
};
// The arguments of a tail that host_arguments gives as host paths.
std::vector<PathArgument> path_arguments(const Drives& drives, std::string_view tail);

}  // namespace dos
