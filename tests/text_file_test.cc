#include "dos/text_file.h"

#include <string>

#include <gtest/gtest.h>

#include "dos/file_system.h"
#include "tests/support/file_services.h"
#include "tests/support/scratch.h"

namespace {

using dos::OpenMode;

TEST(TextFileTest, ReadingTranslatesCrLfAndStopsAtCtrlZ) {
  test::ScratchDir dir;
  test::FileServices files({}, dir.path(), "");
  dos::FileSystem& fs = files.fs;
  std::string text = "one\r\ntwo\nthree\rx\r\n" + std::string(600, 'L') + "\nlast\x1A" "hidden\n";
  test::write_file(dir / "T.TXT", text);
  dos::TextReader r(std::move(*fs.open("T.TXT", OpenMode{})));
  EXPECT_EQ(*r.read_line(511), "one\n");
  EXPECT_EQ(*r.read_line(511), "two\n");
  EXPECT_EQ(*r.read_line(511), "three\rx\n");
  EXPECT_EQ(r.read_line(511)->size(), 511u);
  EXPECT_EQ(*r.read_line(511), std::string(89, 'L') + "\n");
  EXPECT_EQ(*r.read_line(511), "last");
  EXPECT_FALSE(r.read_line(511).has_value());

  dos::TextWriter w(std::move(*fs.create("OUT.TXT")));
  w.write("a\nb\n");
  EXPECT_EQ(w.close(), dos::Error::none);
  EXPECT_EQ(test::read_file(dir / "OUT.TXT"), "a\r\nb\r\n");
}

}  // namespace
