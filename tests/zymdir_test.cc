// End-to-end tests of the zymdir program: the real binary, run with drive
// mappings onto a scratch directory and no other variable of the test's
// environment than PATH.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace {

// Compared byte for byte with the program's output, so a changed space or line end here fails each
// case that expects a refusal.
constexpr std::string_view kUsage =
    "\nThis ZYM support utility creates subdirectories for ZYM download\n"
    "staging areas.\n\n"
    "The program requires exactly 2 arguments as in...\n\n"
    "       zymdir  c:\\zym 16\n"
    "  or   zymdir  f:\\dl\\ 64\n"
    "  or   zymdir  r:      5\n\n"
    "The first argument is the base directory for ZYM download staging and\n"
    "the second is the number of the highest VESK line number you expect to\n"
    "use with ZYM.\n\n"
    "The first argument is what you need in your VIZ file opt data field or\n"
    "ZYM environment variable as in < &ZYM d:\\path >.\n";

// Both outcomes carry the line feed, so mkdir_line adds none of its own.
constexpr std::string_view kOk = "  ok\n";
constexpr std::string_view kFailed = "  failed. Maybe the directory already exists.\n";

// The base appears three times and without a trailing backslash, in the same upper-cased form as
// in the MkDir lines.
std::string option_text(const std::string& base) {
  return "\nYour VIZ menu opt data or ZYM environment variable for ZYM must include:\n\n"
         "   &ZYM " + base + "\n\n"
         "The opt data fields might then look like:\n\n"
         "   C:\\Rom1\\Zym /Q && &ZYM " + base + "\n"
         "   C:\\Rom2\\Zym /Q && &ZYM " + base + "\n";
}

std::string mkdir_line(const std::string& name, std::string_view outcome) {
  return "   MkDir " + name + std::string(outcome);
}

// The base line, then base\0 .. base\highest, all with one outcome.
std::string mkdir_lines(const std::string& base, int highest, std::string_view outcome) {
  std::string out = mkdir_line(base, outcome);
  for (int i = 0; i <= highest; ++i) out += mkdir_line(base + "\\" + std::to_string(i), outcome);
  return out;
}

// Sorted as text and not by value, so 10 comes before 2. This is the order in which the tests
// expect list_dir to give the names.
std::vector<std::string> numbered(int highest) {
  std::vector<std::string> out;
  for (int i = 0; i <= highest; ++i) out.push_back(std::to_string(i));
  std::sort(out.begin(), out.end());
  return out;
}

// Counts matches that do not overlap. The text searched for must not be empty, or the search would
// stay at one place without end.
size_t count(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// C:, F: and R: are subdirectories of the scratch directory; the program
// starts in C:\.
class ZymdirTest : public ::testing::Test {
 protected:
  ZymdirTest() {
    for (const char* d : {"c", "f", "r"}) test::make_dir(dir_ / d);
  }

  // Runs the program with the three drives mapped and extra_env added after them. Standard error
  // must be empty in each run made here, so a test that expects a message there calls test::run
  // itself.
  test::RunResult zymdir(std::vector<std::string> args, std::vector<std::string> extra_env = {}) {
    test::RunOptions options;
    options.argv = {ZYMDIR_BIN};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.clean_env = true;
    options.env = {"DOS_DRIVE_C=" + dir_ / "c", "DOS_DRIVE_F=" + dir_ / "f", "DOS_DRIVE_R=" + dir_ / "r"};
    options.env.insert(options.env.end(), extra_env.begin(), extra_env.end());
    options.cwd = dir_ / "c";
    test::RunResult r = test::run(options);
    EXPECT_EQ(r.err, "");
    return r;
  }

  test::ScratchDir dir_;
};

// The argument is given in lower case, yet both the output and the directory on the host are in
// upper case. The number is inclusive: 16 gives the 17 directories 0 to 16.
TEST_F(ZymdirTest, CreatesBaseAndEveryLineDirectoryInUpperCase) {
  test::RunResult r = zymdir({"c:\\zym", "16"});
  EXPECT_EQ(r.out, mkdir_lines("C:\\ZYM", 16, kOk) + option_text("C:\\ZYM"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(test::list_dir(dir_ / "c"), std::vector<std::string>{"ZYM"});
  EXPECT_EQ(test::list_dir(dir_ / "c/ZYM"), numbered(16));
}

// A MkDir line reports whether this run made the directory, while the exit status asks whether it
// is there now. So a repeated run shows only failures and still ends with 0.
TEST_F(ZymdirTest, SecondRunFailsEachLineYetExitsZeroForExistingDirectories) {
  ASSERT_EQ(zymdir({"c:\\zym", "16"}).exit_code, 0);
  test::RunResult r = zymdir({"c:\\zym", "16"});
  EXPECT_EQ(r.out, mkdir_lines("C:\\ZYM", 16, kFailed) + option_text("C:\\ZYM"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(test::list_dir(dir_ / "c/ZYM"), numbered(16));
}

TEST_F(ZymdirTest, StripsOneTrailingBackslash) {
  test::RunResult r = zymdir({"f:\\dl\\", "64"});
  EXPECT_EQ(r.out, mkdir_lines("F:\\DL", 64, kOk) + option_text("F:\\DL"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(test::list_dir(dir_ / "f/DL"), numbered(64));
}

// R: stands for the root of the drive, which cannot be made, so the base line fails. The program
// must go on all the same and make 0 to 5 directly in the root.
TEST_F(ZymdirTest, BareDriveFailsAsBaseButGetsItsLineDirectories) {
  test::RunResult r = zymdir({"r:", "5"});
  std::string lines = mkdir_line("R:", kFailed);
  for (int i = 0; i <= 5; ++i) lines += mkdir_line("R:\\" + std::to_string(i), kOk);
  EXPECT_EQ(r.out, lines + option_text("R:"));
  EXPECT_EQ(r.exit_code, 0);  // the root is a directory
  EXPECT_EQ(test::list_dir(dir_ / "r"), numbered(5));
}

// A sysop on the host may name the base by its host path; the directories
// and the option text use its DOS name, the one the board's menus need.
TEST_F(ZymdirTest, HostPathIsTakenInItsDosForm) {
  struct Case {
    std::string host;
    std::string dos;
    std::string made;
  };
  // The second path ends in a slash, which must not reach the DOS name. The third is the mapped
  // directory itself and becomes the bare drive R: without a backslash.
  for (const Case& c : {Case{dir_ / "f/stage", "F:\\STAGE", "f/STAGE"}, Case{dir_ / "c/zym/", "C:\\ZYM", "c/ZYM"},
                        Case{dir_ / "r", "R:", "r"}}) {
    test::RunResult r = zymdir({c.host, "2"});
    // Only the text from "\nYour" on is compared, and below it the line of the last directory; the
    // outcome of the base line is left open here.
    EXPECT_EQ(r.out.substr(r.out.find("\nYour")), option_text(c.dos)) << c.host;
    EXPECT_NE(r.out.find(mkdir_line(c.dos + "\\2", kOk)), std::string::npos) << c.host << "\n" << r.out;
    EXPECT_EQ(r.exit_code, 0) << c.host;
    EXPECT_EQ(test::list_dir(dir_ / c.made), numbered(2)) << c.host;
  }
}

// A relative directory for G: costs a warning only. The run uses C:, so its output and exit status
// are those of a good run.
TEST_F(ZymdirTest, DriveSettingThatMapsNothingIsNamedOnStandardError) {
  test::RunOptions options;
  options.argv = {ZYMDIR_BIN, "c:\\zym", "1"};
  options.clean_env = true;
  options.env = {"DOS_DRIVE_C=" + dir_ / "c", "DOS_DRIVE_G=srv/stage"};
  options.cwd = dir_ / "c";
  test::RunResult r = test::run(options);
  EXPECT_EQ(r.err, "zymdir: DOS_DRIVE_G=srv/stage: not an absolute host directory, so drive G: is not mapped\n");
  EXPECT_EQ(r.out, mkdir_lines("C:\\ZYM", 1, kOk) + option_text("C:\\ZYM"));
  EXPECT_EQ(r.exit_code, 0);
}

// Zero is refused in both spellings, like text without leading digits, an empty argument and a
// number too large for int. The exit status is 0 even so, which means a caller cannot tell a
// refusal from success by it.
TEST_F(ZymdirTest, BadArgumentsPrintTheUsageTextAndCreateNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"c:\\zym"},
      {"c:\\zym", "0"},
      {"c:\\zym", "-0"},
      {"c:\\zym", "abc"},
      {"c:\\zym", "x5"},
      {"c:\\zym", ""},
      {"", "5"},
      {"c:\\zym", "99999999999"},
  };
  for (const auto& args : cases) {
    // Names the failing case, and must not read args[0] or args[1] where the list is too short to
    // have them.
    SCOPED_TRACE(args.empty() ? "(none)" : args[0] + " / " + (args.size() > 1 ? args[1] : "(none)"));
    test::RunResult r = zymdir(args);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(test::list_dir(dir_ / "c").empty());
  }
}

// GNU's --help and --version, wherever they stand, create nothing; an option
// it does not know is refused with 2; after "--" a base may begin with it.
TEST_F(ZymdirTest, LongOptionsAreAnsweredBeforeAnythingIsMade) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"c:\\zym", "5", "--version"}}) {
    // In the second case --version stands after two valid arguments, which would otherwise create
    // C:\ZYM.
    test::RunResult r = zymdir(args);
    EXPECT_EQ(r.exit_code, 0);
    // Both expected beginnings have 7 characters, so one cut serves for either case.
    EXPECT_EQ(r.out.substr(0, 7), args[0] == "--help" ? "Usage: " : "zymdir ");
    EXPECT_TRUE(test::list_dir(dir_ / "c").empty());
  }
  // Run directly, because the zymdir helper demands an empty standard error and this refusal is
  // reported there.
  test::RunOptions unknown;
  unknown.argv = {ZYMDIR_BIN, "--make", "5"};
  unknown.cwd = dir_ / "c";
  test::RunResult refused = test::run(unknown);
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "zymdir: unrecognized option '--make'\nTry 'zymdir --help' for more information.\n");
  EXPECT_TRUE(test::list_dir(dir_ / "c").empty());
  // The marker "--" is not counted as an argument: the base is the one after it and 1 is the
  // number.
  test::RunResult r = zymdir({"--", "c:\\--x", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(test::list_dir(dir_ / "c"), std::vector<std::string>{"--X"});
}

// Digits are read up to the first other character, so 5x is 5. Arguments after the second are
// ignored, although the usage text asks for exactly two.
TEST_F(ZymdirTest, ReadsTheNumberFromTheStartOfTheArgument) {
  test::RunResult r = zymdir({"c:\\zym", "5x", "ignored", "too"});
  EXPECT_EQ(r.out, mkdir_lines("C:\\ZYM", 5, kOk) + option_text("C:\\ZYM"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(test::list_dir(dir_ / "c/ZYM"), numbered(5));
}

// Unlike zero, a negative number is accepted. The count from 0 up to it is empty, so the base is
// the only directory made.
TEST_F(ZymdirTest, NegativeNumberCreatesOnlyTheBase) {
  test::RunResult r = zymdir({"c:\\zym", "-3"});
  EXPECT_EQ(r.out, mkdir_line("C:\\ZYM", kOk) + option_text("C:\\ZYM"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(test::list_dir(dir_ / "c/ZYM").empty());
}

// The numbers 0 to 100000 are 100001 directories; with the base that makes 100002 lines ending in
// ok.
TEST_F(ZymdirTest, ManyLinesAllGetTheirDirectories) {
  test::RunResult r = zymdir({"c:\\zym", "100000"});
  EXPECT_EQ(count(r.out, kOk), 100002u);
  EXPECT_EQ(count(r.out, "failed"), 0u);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(test::list_dir(dir_ / "c/ZYM").size(), 100001u);
}

// A base that fails does not stop the run: the lines for 0 to 3 are still tried and printed. The
// status is 1 because the names are no directories afterwards, in contrast to a run that merely
// finds them made already.
TEST_F(ZymdirTest, EveryLineFailsWhereNoDirectoryCanBeMade) {
  test::write_file(dir_ / "c/FILE", "keep");
  struct Case {
    std::string arg;
    std::string base;
  };
  const Case cases[] = {
      {"c:\\none\\zym", "C:\\NONE\\ZYM"},  // parent missing
      {"c:\\file", "C:\\FILE"},            // an existing file
      {"q:\\zym", "Q:\\ZYM"},              // unmapped drive
      {"m:\\zym", "M:\\ZYM"},              // mapped, host directory missing
      {"c:\\zym*", "C:\\ZYM*"},              // names DOS cannot hold
      {"c:\\a+b", "C:\\A+B"},
      {"c:\\nul", "C:\\NUL"},              // a device
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    // M: is mapped to an absolute path that does not exist. This gives no warning on standard
    // error, and the program must not create that path either.
    test::RunResult r = zymdir({c.arg, "3"}, {"DOS_DRIVE_M=" + dir_ / "gone"});
    EXPECT_EQ(r.out, mkdir_lines(c.base, 3, kFailed) + option_text(c.base));
    EXPECT_EQ(r.exit_code, 1);
  }
  EXPECT_EQ(test::list_dir(dir_ / "c"), std::vector<std::string>{"FILE"});
  EXPECT_EQ(test::read_file(dir_ / "c/FILE"), "keep");
  EXPECT_FALSE(test::exists(dir_ / "gone"));
}

// Mixes the ways a line can fail. Directory 1 exists already and does no harm to the status; 2 is
// a file, so that name can never become a directory and the status is 1.
TEST_F(ZymdirTest, ExitStatusTellsWhetherEveryNameIsNowADirectory) {
  test::make_dir(dir_ / "c/zym/1");  // made earlier, in another case
  test::write_file(dir_ / "c/zym/2", "");
  test::RunResult r = zymdir({"c:\\zym", "3"});
  EXPECT_EQ(r.out, mkdir_line("C:\\ZYM", kFailed) + mkdir_line("C:\\ZYM\\0", kOk) +
                       mkdir_line("C:\\ZYM\\1", kFailed) + mkdir_line("C:\\ZYM\\2", kFailed) +
                       mkdir_line("C:\\ZYM\\3", kOk) + option_text("C:\\ZYM"));
  EXPECT_EQ(r.exit_code, 1);  // 2 is a file
  // The lower-case zym was found and used for C:\ZYM, so the new directories 0 and 3 stand beside
  // the old entries.
  EXPECT_EQ(test::list_dir(dir_ / "c/zym"), (std::vector<std::string>{"0", "1", "2", "3"}));

  // With 1 as the highest number the file 2 is no longer among the names. The base, 0 and 1 are
  // all directories by now, which gives 0 although nothing new is made.
  test::RunResult without_file = zymdir({"c:\\zym", "1"});
  EXPECT_EQ(without_file.exit_code, 0);
}

TEST_F(ZymdirTest, LongestNameMustFitTheDosPathLimit) {
  struct Case {
    size_t base_length;
    std::string number;
    bool refused;
  };
  // A base of 77 characters and "\16" make 80, which fit; with no line
  // directories the base alone may have 80.
  const Case cases[] = {
      {78, "16", true},
      {77, "16", false},
      {80, "-1", false},
      {81, "-1", true},
  };
  char first = 'A';
  for (const Case& c : cases) {
    // Each its own directory: DOS cuts the names to their first 8.
    std::string name = std::string(1, first++) + std::string(c.base_length - 4, c.refused ? 'L' : 'F');
    std::string base = "C:\\" + name;
    SCOPED_TRACE(base + " " + c.number);
    test::RunResult r = zymdir({base, c.number});
    EXPECT_EQ(r.exit_code, 0);
    if (c.refused) {
      // A base that is too long gets the whole usage text first, then the reason, and the exit
      // status stays 0.
      EXPECT_EQ(r.out, std::string(kUsage) +
                           "\nThe base directory is too long: with a backslash and the highest line number\n"
                           "it must fit in 80 characters.\n");
      EXPECT_FALSE(test::exists(dir_ / ("c/" + name)));
    } else {
      // For 16 there are the base and 17 line directories, 18 in all; for -1 there is the base
      // alone.
      EXPECT_EQ(count(r.out, kOk), c.number == "16" ? 18u : 1u);
    }
  }
}

}  // namespace
