// The built-in interpreter's internal commands, each run through the real
// COMMAND.COM; their output is DOS text.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/shell_machine.h"

namespace {

class ShellInternalCommandsTest : public ::testing::Test {
 protected:
  test::ShellMachine m_;
};

TEST_F(ShellInternalCommandsTest, EchoSetVerAndRem) {
  struct Case {
    const char* line;
    const char* out;
  };
  const Case cases[] = {
      {"echo hello  world", "hello  world\r\n"},
      {"ECHO", "ECHO is on\r\n"},
      {"echo.", "\r\n"},
      {"echo.  x", "  x\r\n"},
      {"echo off", ""},
      {"rem echo nothing", ""},
      {"ver", "\r\nDOS Version 5.00\r\n\r\n"},
      {"set zym=one two", ""},
      {"set nosuch", "Syntax error\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(m_.run(c.line).out, c.out) << c.line;

  m_.restart({"ZYM_TEST=value"});
  const std::string set = m_.run("set").out;
  EXPECT_NE(set.find("\r\nZYM_TEST=value\r\n"), std::string::npos) << set;
  EXPECT_NE(set.find("\r\nPATH=C:\\BIN;Z:\\\r\n"), std::string::npos) << set;
}

TEST_F(ShellInternalCommandsTest, TypeShowsTextUpToItsEndMark) {
  m_.file("WORK/UNIX.TXT", "a\nb\r\nc\x1a" "after the mark");
  EXPECT_EQ(m_.run("type unix.txt").out, "a\r\nb\r\nc");
  EXPECT_EQ(m_.run("type NOFILE.TXT").out, "File not found - NOFILE.TXT\r\n");
  EXPECT_EQ(m_.run("type *.TXT").out, "File not found - *.TXT\r\n");
  EXPECT_EQ(m_.run("type").out, "Required parameter missing\r\n");
}

TEST_F(ShellInternalCommandsTest, CopyFilesIntoFilesAndDirectories) {
  m_.file("WORK/A.TXT", "aaa");
  m_.file("WORK/B.TXT", "bb\x1a");
  m_.file("WORK/C.DAT", "c");
  test::make_dir(m_.host("DDRIVE/DL"));
  EXPECT_EQ(m_.run("copy a.txt new.txt").out, "        1 file(s) copied\r\n");
  EXPECT_EQ(m_.read("WORK/new.txt"), "aaa");
  EXPECT_EQ(m_.run("copy *.TXT D:\\DL").out, "A.TXT\r\nB.TXT\r\nNEW.TXT\r\n        3 file(s) copied\r\n");
  EXPECT_EQ(m_.read("DDRIVE/DL/B.TXT"), "bb\x1a");  // files are copied whole
  EXPECT_EQ(m_.run("copy C.DAT D:").out, "        1 file(s) copied\r\n");
  EXPECT_EQ(m_.read("DDRIVE/C.DAT"), "c");
  EXPECT_EQ(m_.run("copy D:\\DL\\A.TXT *.BAK").out, "        1 file(s) copied\r\n");
  EXPECT_EQ(m_.read("WORK/A.BAK"), "aaa");
  EXPECT_EQ(m_.run("copy a.txt A.TXT").out, "File cannot be copied onto itself\r\n        0 file(s) copied\r\n");
  EXPECT_EQ(m_.read("WORK/A.TXT"), "aaa");
  EXPECT_EQ(m_.run("copy NOFILE X").out, "File not found - NOFILE\r\n        0 file(s) copied\r\n");
  EXPECT_EQ(m_.run("copy A.TXT C:\\NODIR\\X").out, "Path not found\r\n        0 file(s) copied\r\n");
  // A target named as a directory that is not there.
  EXPECT_EQ(m_.run("COPY A.TXT NODIR\\").out, "Invalid directory\r\n        0 file(s) copied\r\n");
  EXPECT_EQ(m_.run("copy *.TXT C:\\NODIR/").out, "Invalid directory\r\n        0 file(s) copied\r\n");
  EXPECT_FALSE(test::exists(m_.host("WORK/NODIR")));
}

TEST_F(ShellInternalCommandsTest, CopyJoinsFilesWithPlus) {
  struct Case {
    const char* line;
    const char* out;
    const char* file;  // host name under C:\WORK
    const char* content;
  };
  const std::string copied = "        1 file(s) copied\r\n";
  const Case cases[] = {
      // Text mode by default: each source ends at its Ctrl-Z, the result gets one.
      {"copy a.txt+b.txt c.txt", "A.TXT\r\nB.TXT\r\n", "c.txt", "aabb\x1a"},
      {"copy a.txt + b.txt c.txt", "A.TXT\r\nB.TXT\r\n", "c.txt", "aabb\x1a"},
      {"copy /b a.txt+b.txt c.txt", "A.TXT\r\nB.TXT\r\n", "c.txt", "aa\x1a junkbb"},
      // A switch holds for the name before it and the names after.
      {"copy a.txt/b+b.txt/a c.txt/b", "A.TXT\r\nB.TXT\r\n", "c.txt", "aa\x1a junkbb"},
      // Without a target the others are appended to the first.
      {"copy a.txt+b.txt", "A.TXT\r\nB.TXT\r\n", "A.TXT", "aabb\x1a"},
      // A source that is missing is passed over.
      {"copy a.txt+nosuch+b.txt c.txt", "A.TXT\r\nB.TXT\r\n", "c.txt", "aabb\x1a"},
      {"copy *.log+b.txt c.txt", "1.LOG\r\n2.LOG\r\nB.TXT\r\n", "c.txt", "12bb\x1a"},
      {"copy a.txt+b.txt D:\\", "A.TXT\r\nB.TXT\r\n", "../DDRIVE/A.TXT", "aabb\x1a"},
      // Devices join as files do; NUL takes the bytes and is never created.
      {"copy NUL+b.txt c.txt", "NUL\r\nB.TXT\r\n", "c.txt", "bb\x1a"},
      {"copy a.txt+b.txt nul", "A.TXT\r\nB.TXT\r\n", "B.TXT", "bb"},
      // One file in text mode: up to its Ctrl-Z, with one added unless /B.
      {"copy /a a.txt c.txt", "", "c.txt", "aa\x1a"},
      {"copy a.txt /a c.txt /b", "", "c.txt", "aa"},
      {"copy a.txt c.txt /a", "", "c.txt", "aa\x1a junk\x1a"},  // a plain copy reads binary
      // Several files into one named file are joined the same way.
      {"copy *.log c.txt", "1.LOG\r\n2.LOG\r\n", "c.txt", "12\x1a"},
      // The target among the later sources: its old text is not used.
      {"copy a.txt+b.txt b.txt", "A.TXT\r\nB.TXT\r\nContent of destination lost before copy\r\n", "B.TXT", "aa\x1a"},
  };
  for (const Case& c : cases) {
    m_.file("WORK/A.TXT", "aa\x1a junk");
    m_.file("WORK/B.TXT", "bb");
    m_.file("WORK/1.LOG", "1");
    m_.file("WORK/2.LOG", "2");
    EXPECT_EQ(m_.run(c.line).out, c.out + copied) << c.line;
    EXPECT_EQ(m_.read(std::string("WORK/") + c.file), c.content) << c.line;
    for (const char* name : {"c.txt", "../DDRIVE/A.TXT"}) std::remove(m_.host(std::string("WORK/") + name).c_str());
  }

  // Failures leave the target as it was and say how many were copied.
  m_.file("WORK/RO.TXT", "kept");
  std::filesystem::permissions(m_.host("WORK/RO.TXT"), std::filesystem::perms{0444});
  const std::string none = "        0 file(s) copied\r\n";
  const Case failures[] = {
      {"copy nosuch+none c.txt", "File not found - nosuch\r\n", "", ""},
      {"copy a.txt+b.txt C:\\NODIR\\X", "Path not found\r\n", "", ""},
      {"copy a.txt+b.txt RO.TXT", "A.TXT\r\nB.TXT\r\nAccess denied\r\n", "RO.TXT", "kept"},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(m_.run(c.line).out, c.out + none) << c.line;
    if (*c.file) {
      EXPECT_EQ(m_.read(std::string("WORK/") + c.file), c.content) << c.line;
    }
  }
  EXPECT_EQ(m_.run("copy a.txt+b.txt c.txt d.txt").out, "Too many parameters - d.txt\r\n");
  EXPECT_EQ(m_.run("copy /a a.txt A.TXT").out, "File cannot be copied onto itself\r\n" + none);
    EXPECT_EQ(test::list_dir(m_.host("WORK")),
            (std::vector<std::string>{"1.LOG", "2.LOG", "A.TXT", "B.TXT", "RO.TXT"}));
}

TEST_F(ShellInternalCommandsTest, DelAndRen) {
  m_.file("WORK/A.TXT");
  m_.file("WORK/B.TXT");
  m_.file("WORK/C.DAT");
  m_.file("WORK/LOCKED.DAT");
  EXPECT_EQ(m_.run("ren A.TXT B.TXT").out, "Duplicate file name or file not found\r\n");
  EXPECT_EQ(m_.run("ren NOFILE X").out, "Duplicate file name or file not found\r\n");
  EXPECT_EQ(m_.run("ren A.TXT D.TXT").out, "");
  EXPECT_EQ(m_.run("ren *.TXT *.OLD").out, "");
  EXPECT_EQ(test::list_dir(m_.host("WORK")),
            (std::vector<std::string>{"B.OLD", "C.DAT", "D.OLD", "LOCKED.DAT"}));
  EXPECT_EQ(m_.run("ren B.OLD C:\\X.OLD").out, "Invalid parameter - C:\\X.OLD\r\n");

  // Nobody answers the question, so nothing goes.
  EXPECT_EQ(m_.run("del *.*").out, "All files in directory will be deleted!\r\nAre you sure (Y/N)?\r\n");
  EXPECT_EQ(test::list_dir(m_.host("WORK")).size(), 4u);
  EXPECT_EQ(m_.run("echo y| del .").out, "All files in directory will be deleted!\r\nAre you sure (Y/N)?y\r\n");
  EXPECT_EQ(test::list_dir(m_.host("WORK")), std::vector<std::string>{});

  m_.file("WORK/A.TXT");
  m_.file("WORK/B.TXT");
  EXPECT_EQ(m_.run("erase *.TXT").out, "");
  EXPECT_EQ(m_.run("del A.TXT").out, "File not found\r\n");
  EXPECT_EQ(m_.run("del Q:\\A.TXT").out, "Invalid drive specification\r\n");
}

TEST_F(ShellInternalCommandsTest, DirectoriesAndDrives) {
  EXPECT_EQ(m_.run("md SUB").out, "");
  EXPECT_TRUE(test::exists(m_.host("WORK/SUB")));
  EXPECT_EQ(m_.run("md SUB").out, "Unable to create directory\r\n");
  EXPECT_EQ(m_.run("mkdir").out, "Required parameter missing\r\n");
  EXPECT_EQ(m_.run("cd").out, "C:\\WORK\r\n");
  EXPECT_EQ(m_.run("cd NODIR").out, "Invalid directory\r\n");
  EXPECT_EQ(m_.run("cd Q:\\").out, "Invalid drive specification\r\n");
  EXPECT_EQ(m_.run("Q:").out, "Invalid drive specification\r\n");
  m_.file("WORK/SUB/F.TXT");
  EXPECT_EQ(m_.run("rd SUB").out, "Invalid path, not directory,\r\nor directory not empty\r\n");
  EXPECT_EQ(m_.run("rd C:\\WORK").out, "Attempt to remove current directory - C:\\WORK\r\n");
  std::remove(m_.host("WORK/SUB/F.TXT").c_str());
  EXPECT_EQ(m_.run("rd sub").out, "");
  EXPECT_FALSE(test::exists(m_.host("WORK/SUB")));
  // A change of directory holds for the rest of the run, never for the host.
  m_.file("DDRIVE/DL/HERE.TXT", "here");
  m_.file("WORK/RUN.BAT", "@cd D:\\DL\r\n@D:\r\n@cd\r\n@type HERE.TXT\r\n@argv_dump\r\n");
  EXPECT_EQ(m_.run("RUN").out, "D:\\DL\r\nherecwd=" + m_.host("DDRIVE/DL") + "\r\n");
  EXPECT_EQ(m_.run("cd").out, "C:\\WORK\r\n");
}

}  // namespace
