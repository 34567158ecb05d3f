// COPY of several files into one: "COPY A+B C" joins A and B into C and
// "COPY A+B" appends B to A. Text mode (/A) is the default here: each
// source ends at its first Ctrl-Z and the result gets one at its end; /B
// takes files whole. A switch holds for the name before it and those after.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos::shell {

class Interpreter;
struct Io;

// Whether COPY's arguments join files with '+'.
bool joins_files(std::string_view rest);

// COPY with '+' in its arguments, or a text-mode (/A) copy of one file.
void joined_copy(Interpreter& shell, std::string_view rest, const Io& io);

struct JoinSource {
  std::string path;  // as typed, with the name found
  bool binary = false;
};

// The sources joined into `target`, through a temporary beside it that
// takes the target's place once complete: a failure leaves the target as it
// was, and the target may be one of the sources. Prints the count, and with
// `show_names` each source's name, as COPY does.
void join_into(Interpreter& shell, const std::vector<JoinSource>& sources, const std::string& target,
               bool target_binary, bool show_names, const Io& io);

}  // namespace dos::shell
