// The parts of one command line: commands joined by '|', each with its
// redirections taken out, and the program word of a command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos::shell {

struct Redirection {
  std::string input;   // "<NAME"; empty when not redirected
  std::string output;  // ">NAME" or ">>NAME"
  bool append = false;
};

struct SimpleCommand {
  std::string text;  // the command with its redirections removed
  Redirection redirection;
  std::string whole;  // the command with its redirections, as written
};

// Splits a line at '|' and takes out '<', '>' and '>>' with their file
// names (a name ends at a blank or the next of these characters). Inside
// double quotes the characters are ordinary. Nothing when a redirection has
// no name or a side of a '|' is empty: the line is a syntax error.
std::optional<std::vector<SimpleCommand>> parse_pipeline(std::string_view line);

struct CommandWords {
  std::string word;       // the program word, as typed
  size_t start = 0;       // where the word begins in the text
  std::string_view rest;  // everything after it, its separator included
};

// The program word: leading blanks and separators skipped, then everything
// up to a blank, tab, ';', ',' or '='.
CommandWords split_command(std::string_view text);

bool is_blank(char c);
std::string_view skip_blanks(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace dos::shell
