// External programs through the built-in interpreter: how they are found,
// what reaches them, and what a failed start says.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "dos/process.h"
#include "dos/shell/program_search.h"
#include "tests/support/launcher_machine.h"
#include "tests/support/shell_machine.h"

namespace {

constexpr std::string_view kBadCommand = "Bad command or file name\r\n";

class ShellProgramsTest : public ::testing::Test {
 protected:
  // What argv_dump writes, as DOS text, for these arguments.
  std::string dump(std::initializer_list<std::string> args) const {
    std::string out = "cwd=" + m_.host("WORK") + "\r\n";
    for (const std::string& a : args) out += "arg=" + a + "\r\n";
    return out;
  }

  test::ShellMachine m_;
};

TEST_F(ShellProgramsTest, HostShellCharactersReachTheProgramLiterally) {
  m_.program("BIN/gotcha", "echo GOTCHA; touch " + m_.host("ran"));
  struct Case {
    std::string line;
    std::initializer_list<std::string> args;
  };
  const Case cases[] = {
      {"argv_dump a;gotcha", {"a;gotcha"}},
      {"argv_dump ; gotcha", {";", "gotcha"}},
      {"argv_dump;gotcha", {";gotcha"}},
      {"argv_dump && gotcha", {"&&", "gotcha"}},
      {"argv_dump $(gotcha) ${HOME}", {"$(gotcha)", "${HOME}"}},
      {"argv_dump `gotcha`", {"`gotcha`"}},
      {"argv_dump * *.* ~", {"*", "*.*", "~"}},
      {"argv_dump 'a b' \"c d\" e\\f", {"'a", "b'", "c d", "e\\f"}},
      {"argv_dump & gotcha", {"&", "gotcha"}},
  };
  for (const Case& c : cases) {
    test::ShellOutput r = m_.run(c.line);
    EXPECT_EQ(r.out, dump(c.args)) << c.line;
    EXPECT_EQ(r.err, "") << c.line;
  }
  EXPECT_FALSE(test::exists(m_.host("ran")));
}

TEST_F(ShellProgramsTest, ProgramWordsThatNameNoProgram) {
  m_.program("BIN/gotcha", "touch " + m_.host("ran"));
  m_.file("WORK/DATA.TXT");
  m_.file("BIN/plain");  // a bare name must be executable to count
  test::make_dir(m_.host("BIN/tooldir"));
  test::make_dir(m_.host("BIN/DIRPROG.EXE"));
  const std::string words[] = {
      "got*",   "gotch?",  "g*.*",       "$(gotcha)", "`gotcha`", "\"\"", "\"gotcha\"",
      "NOSUCH", "DATA.TXT", "gotcha.txt", "plain",     "tooldir",  "dirprog",
      "DIRPROG.EXE", "C:\\NODIR\\gotcha", "Q:\\gotcha", "C:\\BIN\\",
  };
  for (const std::string& word : words) {
    test::ShellOutput r = m_.run(word + " arg");
    EXPECT_EQ(r.err, kBadCommand) << word;
    EXPECT_EQ(r.out, "") << word;
    EXPECT_EQ(r.errorlevel, 0) << word;
  }
  EXPECT_FALSE(test::exists(m_.host("ran")));
}

TEST_F(ShellProgramsTest, AProgramFileTheHostCannotRun) {
  m_.file("BIN/NOEXEC.EXE", "#!/bin/sh\necho ran\n");  // no execute permission
  m_.file("BIN/NOTAPROG.COM", "\x7f" "ELF garbage");
  std::filesystem::permissions(m_.host("BIN/NOTAPROG.COM"), std::filesystem::perms{0755});
  m_.program("BIN/badshell", "");
  m_.file("BIN/badshell", "#!/no/such/interpreter\n");
  for (const char* word : {"NOEXEC.EXE", "noexec", "NOTAPROG"}) {
    test::ShellOutput r = m_.run(word);
    EXPECT_EQ(r.err, "Access denied\r\n") << word;
    EXPECT_EQ(r.errorlevel, 0) << word;
  }
  EXPECT_EQ(m_.run("badshell").err, kBadCommand);
}

TEST_F(ShellProgramsTest, EmptyProgramWordRunsNothing) {
  m_.file("WORK/KEEP.TXT", "kept");
  for (const char* line : {"", "   ", ";", " , = ", ">C:\\WORK\\EMPTY.TXT", "<C:\\WORK\\KEEP.TXT"}) {
    test::ShellOutput r = m_.run(line);
    EXPECT_EQ(r.out + r.err, "") << '"' << line << '"';
    EXPECT_EQ(r.errorlevel, 0) << '"' << line << '"';
  }
  EXPECT_EQ(m_.read("WORK/EMPTY.TXT"), "");
  EXPECT_EQ(m_.read("WORK/KEEP.TXT"), "kept");
}

TEST_F(ShellProgramsTest, SearchOrderIsDirectoryThenPathWithComExeBat) {
  m_.program("BIN/tool", "echo bin-bare");
  m_.program("TOOLS/TOOL.EXE", "echo tools-exe");
  m_.program("TOOLS/other", "echo tools-bare");
  m_.file("TOOLS/OTHER.BAT", "@echo tools-bat\r\n");
  m_.file("WORK/TOOL.BAT", "@echo work-bat\r\n");
  m_.program("WORK/SUB/TOOL.COM", "echo sub-com");
  m_.file("WORK/SUB/TOOL.BAT", "@echo sub-bat\r\n");
  m_.file("TOOLS/Mixed.Bat", "@echo tools-mixed\r\n");
  m_.program("BIN/mixed.com", "echo bin-mixed");
  m_.file("WORK/RUN.BAT", "@set PATH=C:\\TOOLS;C:\\TOOLS;C:\\BIN\r\n@%1\r\n");
  struct Case {
    const char* line;
    const char* out;
  };
  const Case cases[] = {
      {"tool", "work-bat\r\n"},                 // the current directory first
      {"SUB\\TOOL", "sub-com\r\n"},             // .COM before .BAT
      {"C:\\BIN\\TOOL", "bin-bare\r\n"},        // a bare host file stands for TOOL.COM
      {"C:\\BIN\\TOOL.EXE", "bin-bare\r\n"},    // and for TOOL.EXE
      {"RUN TOOL.EXE", "tools-exe\r\n"},        // PATH in its order
      {"RUN other", "tools-bare\r\n"},          // the bare file counts as .COM, before .BAT
      {"RUN OTHER.BAT", "tools-bat\r\n"},
      // Found without regard to case in an earlier PATH directory, before
      // an exactly spelt one in a later directory.
      {"RUN MIXED", "tools-mixed\r\n"},
      {"RUN mixed.com", "bin-mixed\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(m_.run(c.line).out, c.out) << c.line;
}

// Within one directory the order .COM, .EXE, .BAT, and a named file before
// the bare host program, whatever the case of the word or of the files.
TEST_F(ShellProgramsTest, OrderInADirectoryIgnoresCase) {
  m_.program("BIN/UP.COM", "echo up-com");
  m_.file("BIN/up.bat", "@echo up-bat\r\n");
  m_.program("BIN/Host.Exe", "echo host-exe");
  m_.program("BIN/host", "echo host-bare");
  m_.program("BIN/mid.exe", "echo mid-exe");
  m_.file("BIN/Mid.Com", "@echo never\r\n");
  m_.program("BIN/Mid.Com", "echo mid-com");
  m_.program("BIN/last", "echo last-bare");
  m_.file("BIN/LAST.BAT", "@echo last-bat\r\n");
  struct Case {
    const char* line;
    const char* out;
  };
  const Case cases[] = {
      {"up", "up-com\r\n"},
      {"UP", "up-com\r\n"},
      {"Up", "up-com\r\n"},
      {"HOST.EXE", "host-exe\r\n"},
      {"host.exe", "host-exe\r\n"},
      {"mid", "mid-com\r\n"},
      {"MID", "mid-com\r\n"},
      {"last", "last-bare\r\n"},  // the bare program stands for LAST.COM
  };
  for (const Case& c : cases) EXPECT_EQ(m_.run(c.line).out, c.out) << c.line;
}

// A host program gets host paths for its DOS path arguments; what it
// writes into a file comes back in DOS terms, its errors with it.
TEST_F(ShellProgramsTest, HostPathsInRedirectedOutputAreGivenBackAsTyped) {
  m_.file("DDRIVE/DL/DEMO.ZIP", "zip");
  const std::string host_zip = m_.host("DDRIVE/DL/DEMO.ZIP");
  m_.program("BIN/lister",
             "[ -f \"$1\" ] && echo \"got a host path: $([ \"$1\" = \"" + host_zip + "\" ] && echo yes)\"\n"
             "echo \"Archive:  $1\"\n"
             "echo \"lister: cannot find $2 or $2.zip\" >&2\n"
             "exit 9");
  test::ShellOutput r = m_.run("lister D:\\DL\\DEMO.ZIP d:\\dl\\NONE.ZIP >OUT.TXT");
  EXPECT_EQ(m_.read("WORK/OUT.TXT"),
            "got a host path: yes\r\n"
            "Archive:  D:\\DL\\DEMO.ZIP\r\n"
            "lister: cannot find d:\\dl\\NONE.ZIP or d:\\dl\\NONE.ZIP.zip\r\n");
  EXPECT_EQ(r.err, "");
  // Without a redirection into a file, the host's own text.
  r = m_.run("lister D:\\DL\\DEMO.ZIP X >NUL");
  EXPECT_EQ(r.err, "lister: cannot find X or X.zip\n");
  // A long output, read in many pieces: every path comes back whole.
  m_.program("BIN/many", "i=0; while [ $i -lt 4000 ]; do echo \"$i $1\"; i=$((i+1)); done");
  m_.run("many D:\\DL\\DEMO.ZIP >MANY.TXT");
  const std::string many = m_.read("WORK/MANY.TXT");
  size_t found = 0;
  for (size_t at = many.find(" D:\\DL\\DEMO.ZIP\r\n"); at != std::string::npos;
       at = many.find(" D:\\DL\\DEMO.ZIP\r\n", at + 1))
    ++found;
  EXPECT_EQ(found, 4000u);
  EXPECT_EQ(many.find(m_.host("")), std::string::npos);
}

TEST_F(ShellProgramsTest, PathEntriesOfEveryShape) {
  m_.restart({"DOS_DRIVE_N=" + m_.host("gone"), "DOS_DRIVE_T=" + m_.host("TOOLS")});
  m_.program("TOOLS/findme", "echo found");
  const std::string paths[] = {
      "C:\\TOOLS",    "C:\\TOOLS\\",       "c:/tools/",         "T:",
      "T:\\",         ";;C:\\TOOLS;",      " C:\\TOOLS ",       "Q:\\BIN;C:\\TOOLS",
      "Q:;C:\\TOOLS", "N:\\;C:\\TOOLS",    "N:;T:",             "C:\\NODIR;C:\\WORK\\;C:\\TOOLS",
  };
  for (const std::string& path : paths) {
    m_.file("WORK/T.BAT", "@SET PATH=" + path + "\r\n@findme\r\n");
    test::ShellOutput r = m_.run("T");
    EXPECT_EQ(r.out, "found\r\n") << path;
    EXPECT_EQ(r.err, "") << path;
  }
  for (const std::string path : {"", ";", "Q:\\;N:\\", "T:\\NODIR", "C:\\BIN"}) {
    m_.file("WORK/T.BAT", "@SET PATH=" + path + "\r\n@findme\r\n");
    EXPECT_EQ(m_.run("T").err, kBadCommand) << path;
  }
}

TEST_F(ShellProgramsTest, DosCommandWordsNeverRunHostProgramsOfTheirName) {
  // GNU's tools by DOS's names, each leaving a mark when it runs.
  for (const char* name : {"find", "sort", "more", "expand", "echo", "dir", "join", "print", "edit", "tree", "mem"})
    m_.program("BIN/" + std::string(name), "touch " + m_.host("ran-") + name + "; echo GOTCHA");
  m_.file("WORK/FILE.TXT", "one\r\ntwo\r\n");
  struct Case {
    std::string line;
    std::string out;
    std::string_view err;
    int errorlevel;
  };
  const Case cases[] = {
      {"FIND \"two\" FILE.TXT", "\r\n---------- FILE.TXT\r\ntwo\r\n", "", 0},
      {"find.exe \"two\" file.txt", "\r\n---------- FILE.TXT\r\ntwo\r\n", "", 0},
      {"Z:\\FIND \"two\" FILE.TXT", "\r\n---------- FILE.TXT\r\ntwo\r\n", "", 0},
      {"DIR /B | FIND \"TXT\"", "FILE.TXT\r\n", "", 0},
      {"SORT /R < FILE.TXT", "two\r\none\r\n", "", 0},
      {"MORE < FILE.TXT", "\r\none\r\ntwo\r\n", "", 0},
      {"echo hello", "hello\r\n", "", 0},
      {"expand x.zip", "", kBadCommand, 0},
      {"JOIN", "", kBadCommand, 0},
      {"print FILE.TXT", "", kBadCommand, 0},
      {"edit.com FILE.TXT", "", kBadCommand, 0},
      {"tree", "", kBadCommand, 0},
      {"MEM.EXE", "", kBadCommand, 0},
      {"C:\\BIN\\FIND \"two\" FILE.TXT", "", kBadCommand, 0},
      {"C:\\BIN\\find.exe \"two\" FILE.TXT", "", kBadCommand, 0},
      {"C:\\BIN\\SORT.COM", "", kBadCommand, 0},
  };
  for (const Case& c : cases) {
    test::ShellOutput r = m_.run(c.line);
    EXPECT_EQ(r.out, c.out) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
    EXPECT_EQ(r.errorlevel, c.errorlevel) << c.line;
  }
  for (const std::string& name : test::list_dir(m_.host(""))) EXPECT_NE(name.substr(0, 4), "ran-") << name;

  // A real FIND.EXE along PATH is a DOS program, found before Z:'s as DOS
  // would find it.
  m_.program("BIN/FIND.EXE", "echo the boards own FIND");
  test::ShellOutput own = m_.run("FIND \"two\" FILE.TXT");
  EXPECT_EQ(own.out, "the boards own FIND\r\n") << own.err;
}

TEST_F(ShellProgramsTest, RedirectedOutputBecomesDosText) {
  // é is 82h and ─ is C4h in code page 437; € has no glyph there.
  m_.program("BIN/utf8", "printf 'caf\\303\\251 \\342\\224\\200 \\342\\202\\254\\nx\\r\\ny\\n'");
  EXPECT_EQ(m_.run("utf8 >C:\\OUT.TXT").out, "");
  EXPECT_EQ(m_.read("OUT.TXT"), "caf\x82 \xC4 ?\r\nx\r\ny\r\n");
  EXPECT_EQ(m_.run("utf8 >>C:\\OUT.TXT").out, "");
  EXPECT_EQ(m_.read("OUT.TXT"), "caf\x82 \xC4 ?\r\nx\r\ny\r\ncaf\x82 \xC4 ?\r\nx\r\ny\r\n");
}

TEST_F(ShellProgramsTest, StandardInputIsEndOfFileUnlessRedirected) {
  m_.restart({"ARGV_DUMP_STDIN=1"});
  m_.file("WORK/IN.TXT", "typed");
  EXPECT_EQ(m_.run("argv_dump").out, dump({}) + "stdin=\r\n");
  EXPECT_EQ(m_.run("argv_dump <IN.TXT").out, dump({}) + "stdin=typed\r\n");
  EXPECT_EQ(m_.run("echo piped| argv_dump").out, dump({}) + "stdin=piped\r\n\r\n");
}

TEST_F(ShellProgramsTest, ExitCodeBecomesTheErrorlevel) {
  m_.restart({"ARGV_DUMP_EXIT=3"});
  m_.file("WORK/E.BAT",
          "@argv_dump >NUL\r\n@if errorlevel 4 echo four\r\n@if errorlevel 3 echo three\r\n");
  test::ShellOutput r = m_.run("E");
  EXPECT_EQ(r.out, "three\r\n");
  EXPECT_EQ(r.errorlevel, 3);
  // Only a program that ran sets it: a failed start leaves it as it was.
  m_.file("BIN/NOEXEC.EXE", "#!/bin/sh\n");
  m_.file("WORK/F.BAT", "@argv_dump >NUL\r\n@nosuch\r\n@noexec\r\n@if errorlevel 3 echo kept\r\n");
  r = m_.run("F");
  EXPECT_EQ(r.out, "kept\r\n");
  EXPECT_EQ(r.errorlevel, 3);
}

// The search itself, on a machine whose host calls are counted.
class ProgramSearchTest : public ::testing::Test {
 protected:
  dos::Result<dos::shell::FoundProgram> find(std::string_view path, std::string_view word) {
    return dos::shell::find_external(m_.machine(), path, word);
  }
  test::LauncherMachine m_;
};

TEST_F(ProgramSearchTest, CandidatesGoInDosOrderWhateverTheirCase) {
  m_.file("BIN/Up.Com");
  m_.file("BIN/up.bat");
  m_.program("BIN/host", "true");
  m_.file("BIN/Host.Exe");
  for (const char* word : {"up", "UP"}) EXPECT_EQ(find("C:\\BIN", word)->host_path, m_.host("BIN/Up.Com")) << word;
  EXPECT_EQ(find("C:\\BIN", "HOST.EXE")->host_path, m_.host("BIN/Host.Exe"));
  EXPECT_EQ(find("C:\\BIN", "host")->host_path, m_.host("BIN/host"));  // .COM, then the bare program
}

TEST_F(ProgramSearchTest, EachDirectoryIsReadOnceHoweverOftenAndByWhateverNameThePathGivesIt) {
  for (int i = 0; i < 20; ++i) m_.file("BIN/tool" + std::to_string(i));
  std::filesystem::create_directory_symlink(m_.host("BIN"), m_.host("LINK"));
  const char* path = "C:\\BIN;C:\\LINK;c:\\bin\\;C:\\LINK";
  EXPECT_EQ(find(path, "nosuch").error(), dos::Error::file_not_found);
  EXPECT_EQ(m_.faults().count(dos::host::Call::list, m_.host("BIN")), 1);
  EXPECT_EQ(m_.faults().count(dos::host::Call::list, m_.host("LINK")), 0);
}

TEST_F(ProgramSearchTest, TheNextInterpreterSearchesAQuietDirectoryWithoutReadingIt) {
  for (int i = 0; i < 20; ++i) m_.program("BIN/tool" + std::to_string(i), "true");
  m_.file("BIN/Mixed.Com");
  std::this_thread::sleep_for(std::chrono::seconds(dos::host::Directories::kQuietSeconds + 1));
  auto with_store = [this](dos::MachineOptions& o) { o.name_store_dir = m_.host("STORE"); };
  auto reads = [this] { return m_.faults().count(dos::host::Call::list, m_.host("BIN")); };
  m_.restart({}, with_store);
  EXPECT_EQ(find("C:\\BIN", "nosuch").error(), dos::Error::file_not_found);
  ASSERT_EQ(reads(), 1);
  for (int run = 0; run < 2; ++run) {
    m_.restart({}, with_store);
    EXPECT_EQ(find("C:\\BIN", "nosuch").error(), dos::Error::file_not_found);
    EXPECT_EQ(find("C:\\BIN", "tool3")->host_path, m_.host("BIN/tool3"));
  }
  // A name in another mix of cases is found by the record too.
  EXPECT_EQ(find("C:\\BIN", "mixed")->host_path, m_.host("BIN/Mixed.Com"));
  EXPECT_EQ(reads(), 1);
}

TEST_F(ProgramSearchTest, APathAsItCameFromTheHostIsSearchedWhereItPoints) {
  m_.program("BIN1/tool", "true");
  m_.program("BIN2/tool", "true");
  m_.restart({"PATH=" + m_.host("BIN1") + ":" + m_.host("BIN2/")});
  const std::optional<std::string> path = dos::find_variable(m_.machine().start_environment(), "PATH");
  ASSERT_TRUE(path);
  EXPECT_EQ(find(*path, "tool")->host_path, m_.host("BIN1/tool"));
  // A directory gone since is passed over, as DOS passes over it.
  std::filesystem::remove_all(m_.host("BIN1"));
  EXPECT_EQ(find(*path, "tool")->host_path, m_.host("BIN2/tool"));
  std::filesystem::remove_all(m_.host("BIN2"));
  EXPECT_EQ(find(*path, "tool").error(), dos::Error::file_not_found);
  // Another PATH is walked to.
  m_.program("BIN3/tool", "true");
  EXPECT_EQ(find("C:\\BIN3", "tool")->host_path, m_.host("BIN3/tool"));
}

}  // namespace
