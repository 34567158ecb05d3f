// The one list of DOS command words that the program searches consult.
#include "dos/command_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dos/shell/internal_commands.h"

namespace {

// Checks one direction only: a command added to the interpreter must also be in the word list,
// while the list may hold words the interpreter lacks.
TEST(CommandWordsTest, EveryInternalCommandOfTheInterpreterIsOne) {
  for (const dos::shell::InternalCommand& command : dos::shell::internal_commands()) {
    EXPECT_TRUE(dos::is_dos_command_word(command.name)) << command.name;
  }
}

// adjacent_find sees only neighbouring twins, so it proves there are none only because the list is
// sorted. The empty word needs its own check, since the search for a wrong character finds nothing
// in it.
TEST(CommandWordsTest, TheListIsSortedUpperCaseAndWithoutTwins) {
  const auto words = dos::dos_command_words();
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
  EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end());
  for (std::string_view word : words) {
    EXPECT_FALSE(word.empty());
    EXPECT_EQ(word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string_view::npos) << word;
  }
}

TEST(CommandWordsTest, NamesAndPathsEndingInOne) {
  struct Case {
    std::string_view program;
    bool word;
  };
  // What counts is the name after the last slash, backslash or colon, in any case. An extension
  // makes it another name, and a path ending in a backslash has no name.
  const Case cases[] = {
      {"FIND", true},          {"find", true},           {"Sort", true},
      {"C:\\USR\\BIN\\echo", true}, {"C:/usr/bin/dir", true}, {"Z:MORE", true},
      {"expand", true},        {"JOIN", true},           {"print", true},
      {"edit", true},          {"xcopy", true},          {"loadhigh", true},
      {"unzip", false},        {"FINDX", false},         {"FIN", false},
      {"FIND.EXE", false},     {"C:\\FIND\\unzip", false}, {"", false},
      {"C:\\BIN\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::is_dos_command_word(c.program), c.word) << c.program;
}

}  // namespace
