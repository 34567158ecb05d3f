// EXAM and DOS in-process: the built command lines, the answer taken from
// the command's redirected output, the log and the refusals. The command
// runner is a recorder that plays the interpreter's part.
#include <gtest/gtest.h>

#include <filesystem>

#include "dos/text_file.h"
#include "tests/support/service_fixture.h"

namespace {

using test::exists;
using test::read_file;

// Each test drops a request file, polls once and looks at what that left: the recorded command
// lines, the files in the request directory, the text shown in the window and the log.
class ExternalRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.start({"R:\\", "W:\\ZYM.LOG", "/V", "/T0"}));
    // Drops the start-up text, so that a later search can only match what a request made the
    // service show.
    f.take_output();
    f.service->run_command = [this](const std::string& line) {
      commands.push_back(line);
      // The interpreter creates the redirection's target.
      const size_t gt = line.rfind('>');
      // The last '>' is taken because the service puts its own redirection at the end of the line:
      // ">R:\LAN05.$$3" leaves R:\LAN05.$$3, which the machine's own drive table turns into the
      // host file the service will look for.
      if (write_output && gt != std::string::npos) {
        dos::Result<dos::HostPath> host = f.machine->drives().resolve(line.substr(gt + 1));
        if (host.ok()) test::write_file(host->path, "listing\r\n");
      }
      // The status is 0 even when nothing was written, so with write_output off it is the absent
      // file, not the exit status, that makes the service report a failure.
      return 0;
    };
  }
  std::string at(const std::string& name) { return f.req + "/" + name; }
  // A log that does not exist yet reads as empty, so a search in it finds nothing instead of
  // failing on the file.
  std::string log() { return exists(f.dir / "ZYM.LOG") ? read_file(f.dir / "ZYM.LOG") : ""; }

  test::ServiceFixture f;
  std::vector<std::string> commands;
  // False plays an interpreter that ran but left no answer file.
  bool write_output = true;
};

TEST_F(ExternalRequestTest, ExamChoosesTheListerByTheNameEnd) {
  struct Case {
    const char* request;
    const char* command;
  };
  // The last three characters choose the lister, and no dot is needed: FILEZIP goes to pkzip,
  // while FILE and FILE.XYZ match none and become an echo. The blanks after EXAM stay in the text,
  // so "EXAM D:" gives two blanks after "pkzip -v" and "EXAM  D:" gives three after "lha l".
  const Case cases[] = {
      // Upper-cased, and the archive text starts at the fifth character.
      {"exam d:\\dl\\file.arj", "arj l  D:\\DL\\FILE.ARJ >R:\\LAN05.$$3"},
      {"EXAM D:\\DL\\FILEZIP", "pkzip -v  D:\\DL\\FILEZIP >R:\\LAN05.$$3"},
      {"EXAM D:\\DL\\FILE.XYZ", "echo Unknown archive type -  D:\\DL\\FILE.XYZ >R:\\LAN05.$$3"},
      {"EXAM D:\\DL\\FILE", "echo Unknown archive type -  D:\\DL\\FILE >R:\\LAN05.$$3"},
      // The text after the function word, whatever stands before the word.
      {"  EXAM D:\\DL\\FILE.ZIP", "pkzip -v  D:\\DL\\FILE.ZIP >R:\\LAN05.$$3"},
      {"EXAM  D:\\DL\\FILE.LZH", "lha l   D:\\DL\\FILE.LZH >R:\\LAN05.$$3"},
  };
  for (const Case& c : cases) {
    // The recorder only appends, so without this the count of one would fail from the second row
    // on.
    commands.clear();
    f.request("LAN05.REQ", std::string(c.request) + "\r\n\r\nnote\r\n");
    f.poll();
    ASSERT_EQ(commands.size(), 1u) << c.request;
    EXPECT_EQ(commands[0], c.command);
    // The recorder wrote this text to LAN05.$$3. Finding it in LAN05.RSP, with the temporary gone,
    // shows that the redirected output itself became the answer.
    EXPECT_EQ(read_file(at("LAN05.RSP")), "listing\r\n");
    EXPECT_FALSE(exists(at("LAN05.$$3")));
    EXPECT_FALSE(exists(at("ZYMLAN05.BSY")));
    EXPECT_NE(f.take_output().find(std::string(c.command) + "\r\n"), std::string::npos);
    // EXAM logs the built line with its redirection, not the request as it was written.
    EXPECT_NE(log().find("EXAM " + std::string(c.command) + "\r\n"), std::string::npos);
    // The rows share one station number, so a leftover answer could let the next row pass without
    // having been answered.
    std::remove(at("LAN05.RSP").c_str());
    std::remove(at("LAN05.ACK").c_str());
  }
}

TEST_F(ExternalRequestTest, ExamWithoutOutputIsAnsweredWithTheReason) {
  write_output = false;
  f.request("LAN05.REQ", "EXAM D:\\DL\\FILE.ZIP\r\n");
  f.poll();
  // The window shows the failed rename, since the file to be renamed was never made. The board
  // gets a plainer sentence, which names only the lister.
  EXPECT_NE(f.take_output().find("EXAM: error renaming R:\\LAN05.$$3 to R:\\LAN05.RSP\r\n"), std::string::npos);
  EXPECT_EQ(read_file(at("LAN05.RSP")), "ZYMLAN exam: pkzip was not run: the command interpreter made no answer file\r\n");
  EXPECT_FALSE(exists(at("ZYMLAN05.BSY")));
  EXPECT_NE(log().find("EXAM pkzip -v "), std::string::npos);  // logged as before
}

TEST_F(ExternalRequestTest, ExamRefusesAnArchiveTextThatRedirects) {
  // One name for each of '>', '|' and '<'. The first would otherwise build a line with two
  // redirections, its own and the service's.
  for (const char* name : {"D:\\DL\\X.ZIP >C:\\AUTOEXEC.BAT", "D:\\DL\\X.ZIP | DEL C:\\*.*", "<X.ZIP"}) {
    f.request("LAN05.REQ", std::string("EXAM ") + name + "\r\n");
    f.poll();
    // Nothing clears the list here, so a row that reached the runner would make the later rows
    // fail as well.
    EXPECT_TRUE(commands.empty()) << name;
    EXPECT_NE(read_file(at("LAN05.RSP")).find("is no archive name"), std::string::npos) << name;
    EXPECT_NE(f.take_output().find("not run"), std::string::npos);
    // A refusal is a finished answer: the busy marker goes, as after a command that ran.
    EXPECT_FALSE(exists(at("ZYMLAN05.BSY")));
    std::remove(at("LAN05.RSP").c_str());
    std::remove(at("LAN05.ACK").c_str());
  }
}

TEST_F(ExternalRequestTest, DosRunsTheArgumentAsWritten) {
  f.request("LAN05.REQ", "dos  Dir C:\\  \r\n");
  f.poll();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "Dir C:\\ >R:\\LAN05.$$3");
  EXPECT_NE(f.take_output().find("  dos: Dir C:\\\r\n"), std::string::npos);
  // The DOS log line carries the command without the redirection.
  EXPECT_NE(log().find("DOS Dir C:\\\r\n"), std::string::npos);
  EXPECT_EQ(read_file(at("LAN05.RSP")), "listing\r\n");
  EXPECT_FALSE(exists(at("ZYMLAN05.BSY")));
}

TEST_F(ExternalRequestTest, DosWithoutCommandAnswersSoAndLogsNothing) {
  // A bare word and one followed by blanks must end alike, as the argument is empty once trimmed.
  for (const char* request : {"DOS", "DOS    "}) {
    f.request("LAN05.REQ", std::string(request) + "\r\n");
    f.poll();
    EXPECT_TRUE(commands.empty());
    EXPECT_NE(f.take_output().find("  dos: <no command found>\r\n"), std::string::npos);
    EXPECT_EQ(read_file(at("LAN05.RSP")), "ZYMLAN dos: no dos command found.\r\n");
    // This searches the whole log, start-up lines included, so a start-up line containing DOS
    // would break the test.
    EXPECT_EQ(log().find("DOS"), std::string::npos);
    std::remove(at("LAN05.RSP").c_str());
    std::remove(at("LAN05.ACK").c_str());
  }
}

TEST_F(ExternalRequestTest, DosWithoutOutputIsAnsweredWithTheReason) {
  write_output = false;
  f.request("LAN05.REQ", "DOS VER\r\n");
  f.poll();
  EXPECT_EQ(commands.size(), 1u);
  EXPECT_EQ(read_file(at("LAN05.RSP")), "ZYMLAN dos: VER was not run: the command interpreter made no answer file\r\n");
  EXPECT_NE(f.take_output().find("  VER not run: the command interpreter made no answer file.\r\n"), std::string::npos);
  EXPECT_FALSE(exists(at("ZYMLAN05.BSY")));
  EXPECT_NE(log().find("DOS VER\r\n"), std::string::npos);
}

// Every DOS and EXAM request is answered, through the real launcher: a
// line saying why when nothing ran, no answer (the line busy) when the
// interpreter could not write it whole.
TEST(ExternalRequestOutcomeTest, EachWayACommandCanFail) {
  struct Row {
    const char* what;
    // Handed to the fixture's constructor, so it is in place before the service starts.
    std::vector<std::string> env;
    const char* config;       // Zymlan.Cfg, or null
    const char* interpreter;  // the script W:\FAKESH.EXE runs, or null
    std::string request;
    std::string answer;  // empty: none, the line stays busy
    const char* shown;
  };
  // The length row has a first word of 128 characters, one over the limit, and its answer quotes
  // only 64 of them followed by dots. The two swap rows fail for want of a program file: VER is an
  // internal command, and nosuchlister does not exist.
  const Row rows[] = {
      {"the interpreter cannot be started", {"COMSPEC=W:\\NONE.EXE"}, nullptr, nullptr, "DOS VER",
       "ZYMLAN dos: VER was not run: the command interpreter could not be started\r\n",
       "  VER not run: the command interpreter could not be started."},
      {"the interpreter makes no answer file", {"COMSPEC=W:\\FAKESH.EXE"}, nullptr, "exit 0", "DOS VER",
       "ZYMLAN dos: VER was not run: the command interpreter made no answer file\r\n",
       "  VER not run: the command interpreter made no answer file."},
      {"the answer cannot be written whole", {"COMSPEC=W:\\FAKESH.EXE"}, nullptr,
       "echo cut > '%DIR%/req/LAN05.$$3'; exit 241",
       "DOS DIR", "", "  cannot write R:\\LAN05.$$3: No space left on device"},
      {"a first word over 127 characters", {}, nullptr, nullptr, "DOS " + std::string(128, 'x') + " arg",
       "ZYMLAN dos: " + std::string(64, 'x') + "... was not run: its first word is longer than 127 characters\r\n",
       "... not run: its first word is longer than 127 characters."},
      {"an internal command with swapping on", {}, "swap 7\r\n", nullptr, "DOS VER",
       "ZYMLAN dos: VER was not run: no program file of that name\r\n",
       "  VER not run: no program file of that name (internal commands run only with swapping off)."},
      {"a lister that is not there, swapping on", {}, "swap 7\r\nexam zip nosuchlister -l\r\n", nullptr,
       "EXAM D:\\DL\\FILE.ZIP", "ZYMLAN exam: nosuchlister was not run: no program file of that name\r\n",
       "  nosuchlister not run: no program file of that name"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh fixture for each row, because environment, configuration and script must all be
    // there before start.
    test::ServiceFixture f(row.env);
    if (row.config) test::write_file(f.dir / "Zymlan.Cfg", row.config);
    if (row.interpreter) {
      std::string script = row.interpreter;
      // The script runs in the host's shell, which knows no DOS drives, so it gets the host
      // directory. Only the first %DIR% is replaced. The single quotes in the row keep the shell
      // from expanding $$ in LAN05.$$3 to its process number.
      if (const size_t at = script.find("%DIR%"); at != std::string::npos) script.replace(at, 5, f.dir.path());
      test::write_file(f.dir / "fakesh", "#!/bin/sh\n" + script + "\n");
      // Without the execute permission the script could not be started, and its rows would show
      // the wrong failure.
      std::filesystem::permissions(f.dir / "fakesh", std::filesystem::perms(0755));
    }
    ASSERT_TRUE(f.start({"R:\\", "W:\\ZYM.LOG", "/V", "/T0"}));
    f.take_output();
    f.request("LAN05.REQ", row.request + "\r\n\r\nnote\r\n");
    EXPECT_FALSE(f.poll().has_value());
    const std::string out = f.take_output();
    EXPECT_NE(out.find(row.shown), std::string::npos) << out;
    const std::string rsp = f.req + "/LAN05.RSP";
    if (row.answer.empty()) {
      EXPECT_FALSE(exists(rsp));
      EXPECT_TRUE(exists(f.req + "/ZYMLAN05.BSY"));  // as for any answer that cannot be written
    } else {
      EXPECT_EQ(exists(rsp) ? read_file(rsp) : "(none)", row.answer);
      EXPECT_FALSE(exists(f.req + "/ZYMLAN05.BSY"));
    }
    // Holds even for the row whose script leaves a cut file behind: the service removes it and
    // does not pass it on.
    EXPECT_FALSE(exists(f.req + "/LAN05.$$3"));
    // The log line is the one of a command that ran.
    EXPECT_NE(read_file(f.dir / "ZYM.LOG").find(row.request.substr(0, 4)), std::string::npos);
  }
}

TEST(ExternalRequestLengthTest, LinesTooLongToRunWholeAreRefused) {
  // A deep request directory makes the redirection long enough that a
  // request line of legal length builds a line over the runner's buffer.
  test::ServiceFixture f;
  const std::string deep(60, 'D');
  test::make_dir(f.req + "/" + deep);
  ASSERT_TRUE(f.start({"R:\\" + deep, "/V", "/T0"}));
  std::vector<std::string> commands;
  // This recorder writes no file, since neither request may reach it.
  f.service->run_command = [&commands](const std::string& line) {
    commands.push_back(line);
    return 0;
  };
  const std::string rsp = f.req + "/" + deep + "/LAN05.RSP";
  // The loop stops at 47 words of ten characters, 470 in all.
  std::string words;  // short words: each fits the request's word buffers
  while (words.size() < 470) words += "xxxxxxxxx ";
  for (const std::string& request : {"DOS ECHO " + words, "EXAM " + words + "A.ZIP"}) {
    // The request goes into the subdirectory, because that is the directory the service was
    // started on.
    f.request(deep + "/LAN05.REQ", request + "\r\n");
    f.take_output();
    f.poll();
    EXPECT_TRUE(commands.empty());
    EXPECT_NE(f.take_output().find("command line longer than 523 characters; not run."), std::string::npos);
    EXPECT_NE(read_file(rsp).find("command line longer than 523 characters; not run."), std::string::npos);
    std::remove(rsp.c_str());
    std::remove((f.req + "/" + deep + "/LAN05.ACK").c_str());
  }
}

}  // namespace
