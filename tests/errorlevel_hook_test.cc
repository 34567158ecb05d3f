// The units' errorlevel hook (systemd/errorlevel-hook): after ZYMLAN ends,
// `note` keeps the errorlevel of an EXIT request; before the next start,
// `run` hands it to the sysop's hook once. Stops, refusals and failures
// run no hook.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/run.h"
#include "tests/support/scratch.h"

namespace {

const std::string kHelper = std::string(SOURCE_DIR) + "/systemd/errorlevel-hook";

test::RunResult helper(const test::ScratchDir& dir, std::vector<std::string> args, std::vector<std::string> env) {
  test::RunOptions o;
  o.argv = {"/bin/sh", kHelper};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.env = std::move(env);
  o.env.push_back("RUNTIME_DIRECTORY=" + dir / "run");
  return test::run(o);
}

TEST(ErrorlevelHookTest, RunsOnceAfterAnExitRequestOnly) {
  struct Case {
    const char* exit_code;  // $EXIT_CODE as systemd sets it
    const char* status;     // $EXIT_STATUS
    std::string hook_got;   // the hook's arguments, "" when it did not run
  };
  const Case cases[] = {
      {"exited", "9", "9\n"},      {"exited", "1", "1\n"},   {"exited", "253", "253\n"},
      {"exited", "0", ""},         {"exited", "254", ""},    {"exited", "255", ""},
      {"killed", "TERM", ""},      {"dumped", "SEGV", ""},   {"exited", "09", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.exit_code) + " " + c.status);
    test::ScratchDir dir;
    test::make_dir(dir / "run");
    const std::string hook = dir / "errorlevel";
    test::write_file(hook, "#!/bin/sh\necho \"$@\" >> " + dir / "got" + "\n");
    std::filesystem::permissions(hook, std::filesystem::perms(0755));

    test::RunResult noted =
        helper(dir, {"note"}, {std::string("EXIT_CODE=") + c.exit_code, std::string("EXIT_STATUS=") + c.status});
    EXPECT_EQ(noted.exit_code, 0) << noted.err;
    for (int start = 0; start < 2; ++start) {  // the second start finds nothing kept
      test::RunResult ran = helper(dir, {"run", hook}, {});
      EXPECT_EQ(ran.exit_code, 0) << ran.err;
    }
    EXPECT_EQ(test::exists(dir / "got") ? test::read_file(dir / "got") : "", c.hook_got);
    EXPECT_EQ(test::list_dir(dir / "run"), std::vector<std::string>{});
  }
}

// What the service's user left in the runtime directory is only read as a
// number: a link or other text runs nothing; a missing hook is no failure.
TEST(ErrorlevelHookTest, KeptTextThatIsNoErrorlevelRunsNothing) {
  test::ScratchDir dir;
  test::make_dir(dir / "run");
  const std::string hook = dir / "errorlevel";
  test::write_file(hook, "#!/bin/sh\necho ran >> " + dir / "got" + "\n");
  std::filesystem::permissions(hook, std::filesystem::perms(0755));
  test::write_file(dir / "secret", "7\n");
  for (const char* kept : {"link", "9; rm -rf /", "-1", ""}) {
    SCOPED_TRACE(kept);
    if (std::string(kept) == "link") {
      std::filesystem::create_symlink(dir / "secret", dir / "run/errorlevel");
    } else {
      test::write_file(dir / "run/errorlevel", kept);
    }
    EXPECT_EQ(helper(dir, {"run", hook}, {}).exit_code, 0);
    EXPECT_FALSE(test::exists(dir / "got"));
    std::filesystem::remove(dir / "run/errorlevel");
  }
  test::write_file(dir / "run/errorlevel", "9\n");
  EXPECT_EQ(helper(dir, {"run", dir / "none"}, {}).exit_code, 0);
  EXPECT_TRUE(test::exists(dir / "secret"));
}

}  // namespace
