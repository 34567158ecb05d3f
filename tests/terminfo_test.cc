// The terminfo reader: what it reads of every description in the system's
// database, and how it fills parameterised strings, both as the terminal
// library does; where it looks; and a file that is no description.
#include "dos/host/terminfo.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/reference_terminfo.h"
#include "tests/support/scratch.h"

namespace {

const std::vector<std::string> kStrings = {
    "bel",  "clear", "cup",  "civis", "cnorm", "blink", "bold", "rev",   "smul",  "sgr0",  "kbs",   "kdch1",
    "kcud1", "kf1",  "kf10", "kf2",   "kf3",   "kf4",   "kf5",  "kf6",   "kf7",   "kf8",   "kf9",   "khome",
    "kich1", "kcub1", "knp", "kpp",   "kcuf1", "kcuu1", "kend", "setf",  "setb",  "setaf", "setab"};
const std::vector<std::string> kNumbers = {"cols", "lines", "colors"};
const std::vector<std::string> kFlags = {"am", "xenl"};

// An environment variable for the length of a test, put back after it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* was = std::getenv(name)) saved_ = was;
    set(value);
  }
  ~ScopedVariable() { set(saved_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(TerminfoTest, EveryDescriptionReadsAsTheTerminalLibraryReadsIt) {
  const ScopedVariable terminfo("TERMINFO", std::nullopt);
  const ScopedVariable dirs("TERMINFO_DIRS", std::nullopt);
  const std::vector<std::string> types = test::database_terminal_types();
  ASSERT_FALSE(types.empty());
  int with_cup = 0;
  for (const std::string& type : types) {
    const std::optional<test::ReferenceTerminfo> expected = test::reference_terminfo(type, kStrings, kNumbers, kFlags);
    const std::optional<dos::host::Terminfo> got = dos::host::load_terminfo(type);
    ASSERT_EQ(got.has_value(), expected.has_value()) << type;
    if (!got) continue;
    EXPECT_EQ(got->strings.size(), expected->strings.size()) << type;
    for (const auto& [name, value] : expected->strings) EXPECT_EQ(got->string_of(name), value) << type << " " << name;
    EXPECT_EQ(got->numbers.size(), expected->numbers.size()) << type;
    for (const auto& [name, value] : expected->numbers) EXPECT_EQ(got->number_of(name), value) << type << " " << name;
    EXPECT_EQ(got->flags.size(), expected->flags.size()) << type;
    for (const auto& [name, value] : expected->flags) EXPECT_EQ(got->flag_of(name), value) << type << " " << name;

    // Its parameterised strings, filled as the library fills them.
    const std::string cup = got->string_of("cup");
    with_cup += !cup.empty();
    for (int row : {0, 1, 9, 23, 24, 99, 199})
      for (int column : {0, 1, 9, 79, 95, 96, 200})
        EXPECT_EQ(dos::host::fill_parameters(cup, row, column), test::reference_fill(cup, row, column))
            << type << " cup " << row << "," << column;
    for (const char* name : {"setaf", "setab", "setf", "setb"}) {
      const std::string format = got->string_of(name);
      for (int colour = 0; colour < 256 && !format.empty(); ++colour)
        EXPECT_EQ(dos::host::fill_parameters(format, colour), test::reference_fill(format, colour, 0)) << type << " " << name << " " << colour;
    }
  }
  EXPECT_GT(with_cup, 5) << "the database has few terminals that can move the cursor";
}

// What the descriptions in the database may not show: every operation of
// the stack machine.
TEST(TerminfoTest, ParametersAreFilledAsTheTerminalLibraryFillsThem) {
  const char* formats[] = {
      "%p1%d;%p2%d",                          // plain
      "\x1b[%i%p1%d;%p2%dH",                  // one-origin
      "%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;",  // nested conditionals
      "%?%p1%{1}%=%t one%e%p1%{2}%=%t two%e other%;",                  // else-if chain
      "%p1%p2%+%d %p1%p2%-%d %p1%p2%*%d %p1%p2%/%d %p1%p2%m%d",       // arithmetic, and by zero
      "%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%!%d %p1%~%d",             // bits
      "%p1%p2%A%d %p1%p2%O%d %p1%p2%>%d",                             // logic
      "%p1%Pa%p2%PZ%ga%gZ%+%d",                                       // variables
      "%'A'%p1%+%c %{65}%c",                                          // characters
      "%p1%03d|%p1%:-4d|%p1%x|%p1%X|%p1%o|%p1%#x|%p1% d|%p1%2.3d",   // printf's forms
      "100%% %p1%d",                                                  // a percent sign
      "%d%d",                                                         // no %p: the parameters in turn
      "\x1b[%i%d;%dH",                                               // and one-origin
      "%p1%d%d%d",                                                    // an empty stack
  };
  for (const char* format : formats)
    for (const auto& [first, second] : {std::pair{0, 0}, {1, 2}, {2, 0}, {7, 3}, {12, 5}, {255, 16}})
      EXPECT_EQ(dos::host::fill_parameters(format, first, second), test::reference_fill(format, first, second))
          << format << " with " << first << "," << second;
}

// Where a description is looked for, and what is not one: a description
// is found where TERMINFO or TERMINFO_DIRS puts it, under its first
// letter or that letter's code; a name never leads out of the database;
// a broken file is no description.
TEST(TerminfoTest, DescriptionsAreFoundWhereTheEnvironmentSaysAndOnlyThere) {
  const ScopedVariable dirs("TERMINFO_DIRS", std::nullopt);
  const std::optional<std::string> system = test::read_file("/lib/terminfo/v/vt100").empty()
                                                ? std::nullopt
                                                : std::optional<std::string>(test::read_file("/lib/terminfo/v/vt100"));
  ASSERT_TRUE(system) << "the system's database has no vt100";
  test::ScratchDir own;
  test::make_dir(own / "z");
  test::write_file(own / "z/zym-term", *system);
  test::make_dir(own / "79");
  test::write_file(own / "79/yterm", *system);
  test::make_dir(own / "b");
  test::write_file(own / "b/broken-short", system->substr(0, 40));
  test::write_file(own / "b/broken-magic", "\x1a\x02" + system->substr(2));
  test::write_file(own / "b/broken-size", system->substr(0, 10) + "\xff\x7f" + system->substr(12));
  test::write_file(own.path() + "/../escaped", *system);

  {
    const ScopedVariable terminfo("TERMINFO", own.path());
    EXPECT_EQ(dos::host::load_terminfo("zym-term")->string_of("cup"), dos::host::load_terminfo("vt100")->string_of("cup"));
    EXPECT_TRUE(dos::host::load_terminfo("yterm")) << "under the letter's code";
    EXPECT_TRUE(dos::host::load_terminfo("vt100")) << "the system's after TERMINFO";
    for (const char* name : {"broken-short", "broken-magic", "broken-size", "../escaped", "z/zym-term", ".hidden"})
      EXPECT_FALSE(dos::host::load_terminfo(name)) << name;
    const ScopedVariable term("TERM", "zym-term");
    EXPECT_TRUE(dos::host::load_terminfo("")) << "the one TERM names";
  }
  {
    const ScopedVariable terminfo("TERMINFO", std::nullopt);
    const ScopedVariable listed("TERMINFO_DIRS", own.path());
    EXPECT_TRUE(dos::host::load_terminfo("zym-term"));
    EXPECT_FALSE(dos::host::load_terminfo("vt100")) << "TERMINFO_DIRS without an empty element leaves the system's out";
    const ScopedVariable with_system("TERMINFO_DIRS", own.path() + ":");
    EXPECT_TRUE(dos::host::load_terminfo("vt100")) << "an empty element stands for the system's";
  }
}

}  // namespace
