#include "dos/error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

TEST(ErrorTest, HostErrnoMapsToRunTimeNumbersAndTexts) {
  struct Case { int host; bool dir; int number; const char* text; };
  const Case cases[] = {
      {ENOENT, false, 2, "No such file or directory"},
      {ENOENT, true, 3, "Path not found"},
      {ENOTDIR, false, 3, "Path not found"},
      {EMFILE, false, 4, "Too many open files"},
      {ENFILE, false, 4, "Too many open files"},
      {EACCES, false, 5, "Permission denied"},
      {EPERM, false, 5, "Permission denied"},
      {EROFS, false, 5, "Permission denied"},
      {EBADF, false, 6, "Bad file number"},
      {ENOSPC, false, 28, "No space left on device"},
      {EDQUOT, false, 28, "No space left on device"},
  };
  for (const Case& c : cases) {
    dos::Error e = dos::error_from_errno(c.host, c.dir);
    EXPECT_EQ(dos::number(e), c.number) << c.host;
    EXPECT_STREQ(dos::error_text(e), c.text) << c.host;
  }
  EXPECT_STREQ(dos::error_text(77), "Unknown error");
}

}  // namespace
