/*
 * Turns host paths in a program's output back into the DOS arguments they came from. A helper
 * sends a text through a rewriter whole, and its result is the standard for the same text fed in
 * three pieces. Either way, finish follows the last feed.
 */
#include "dos/shell/path_rewriter.h"

#include <gtest/gtest.h>

namespace {

using dos::PathArgument;
using dos::shell::PathRewriter;

// Both calls append to out; finish is needed because the text may end in a path that more input
// could lengthen.
std::string rewrite(const std::vector<PathArgument>& paths, std::string_view text) {
  PathRewriter rewriter(paths);
  std::string out;
  rewriter.feed(text, out);
  rewriter.finish(out);
  return out;
}

TEST(PathRewriterTest, HostPathsOfTheArgumentsBecomeTheArgumentsAgain) {
  // The directory comes before the file inside it, so taking the first entry that fits would give
  // D:\DL/DEMO.ZIP.
  const std::vector<PathArgument> paths = {{"/srv/bbs/dl", "D:\\DL"},
                                           {"/srv/bbs/dl/DEMO.ZIP", "D:\\DL\\DEMO.ZIP"},
                                           {"/srv/bbs/dl/caf\xC3\xA9.zip", "D:\\DL\\CAF\x90.ZIP"},
                                           {"/", "C:\\"}};
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Archive:  /srv/bbs/dl/DEMO.ZIP\n", "Archive:  D:\\DL\\DEMO.ZIP\n"},
      // The longest path that matches, wherever it stands and however often.
      {"/srv/bbs/dl/DEMO.ZIP,/srv/bbs/dl", "D:\\DL\\DEMO.ZIP,D:\\DL"},
      {"cannot find /srv/bbs/dl/DEMO.ZIP.zip", "cannot find D:\\DL\\DEMO.ZIP.zip"},
      {"'/srv/bbs/dl/caf\xC3\xA9.zip'", "'D:\\DL\\CAF\xC3\x89.ZIP'"},  // the DOS name as UTF-8
      // Part of another path, or only the start of ours: left as it is.
      {"/x/srv/bbs/dl/DEMO.ZIP", "/x/srv/bbs/dl/DEMO.ZIP"},
      {"a/srv/bbs/dl", "a/srv/bbs/dl"},
      {"/srv/bbs/d", "/srv/bbs/d"},
      // The root alone stands in every path and is never rewritten.
      {"/etc/passwd /", "/etc/passwd /"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite(paths, c.in), c.out) << c.in;
  EXPECT_EQ(rewrite({}, "/srv/bbs/dl"), "/srv/bbs/dl");
}

TEST(PathRewriterTest, PiecesGiveWhatTheWholeGives) {
  const std::vector<PathArgument> paths = {{"/srv/bbs/dl", "D:\\DL"}, {"/srv/bbs/dl/DEMO.ZIP", "D:\\DL\\DEMO.ZIP"}};
  const std::string text = "x /srv/bbs/dl/DEMO.ZIP y/srv/bbs/dl /srv/bbs/dl/DEMO.ZI\n/srv/bbs/dl/DEMO.ZIP";
  const std::string whole = rewrite(paths, text);
  EXPECT_EQ(whole, "x D:\\DL\\DEMO.ZIP y/srv/bbs/dl D:\\DL/DEMO.ZI\nD:\\DL\\DEMO.ZIP");
  // A cut at 13 ends the first piece on a complete /srv/bbs/dl, which the next bytes still extend
  // to DEMO.ZIP, so a match must not be settled at the end of a piece. Where second equals cut,
  // the middle piece is empty.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    for (size_t second = cut; second <= text.size(); second += 7) {
      PathRewriter rewriter(paths);
      std::string out;
      rewriter.feed(std::string_view(text).substr(0, cut), out);
      rewriter.feed(std::string_view(text).substr(cut, second - cut), out);
      rewriter.feed(std::string_view(text).substr(second), out);
      rewriter.finish(out);
      EXPECT_EQ(out, whole) << "cut at " << cut << " and " << second;
    }
  }
}

}  // namespace
