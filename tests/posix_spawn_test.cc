// A host child: it starts with every signal at its default and none
// blocked whatever this process ignores, catches or blocks; it gets the
// handles, directory and group it is given; and a program that cannot run
// is a failure with the reason, not a child.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dos/host/posix_host.h"
#include "tests/support/host_conditions.h"
#include "tests/support/scratch.h"

namespace {

using dos::host::Redirect;
using dos::host::SpawnSpec;

void on_signal(int) {}

class PosixSpawnTest : public ::testing::Test {
 protected:
  // Runs `script` under /bin/sh with its output (and errors) in a pipe.
  std::string output_of(SpawnSpec spec, const std::string& script, int* pid_out = nullptr) {
    dos::host::Outcome<dos::host::Pipe> pipe = host_.make_pipe(false);
    EXPECT_TRUE(pipe.ok());
    spec.program = "/bin/sh";
    spec.argv = {"sh", "-c", script};
    spec.output = Redirect::to(pipe->write_end);
    spec.error = Redirect::to(pipe->write_end);
    dos::host::Outcome<int> pid = host_.spawn(spec);
    (void)host_.close(pipe->write_end);
    EXPECT_TRUE(pid.ok()) << pid.error();
    std::string out;
    uint8_t buffer[4096];
    for (;;) {
      dos::host::Outcome<size_t> n = host_.read(pipe->read_end, buffer);
      if (!n.ok() || *n == 0) break;
      out.append(reinterpret_cast<const char*>(buffer), *n);
    }
    (void)host_.close(pipe->read_end);
    if (pid.ok()) {
      if (pid_out) *pid_out = *pid;
      EXPECT_TRUE(host_.wait(*pid, true, false).ok());
    }
    return out;
  }

  dos::host::PosixHost host_;
};

TEST_F(PosixSpawnTest, TheChildStartsWithEverySignalAtItsDefault) {
  const int realtime = test::first_free_realtime_signal() + 5;
  const int changed[] = {test::kSigUsr1, test::kSigInt, test::kSigPipe, realtime, test::kSigTerm};
  test::SavedSignalActions saved(changed);
  ASSERT_TRUE(test::set_signal_handler(test::kSigUsr1, on_signal));
  ASSERT_TRUE(test::set_signal_handler(realtime, on_signal));
  ASSERT_TRUE(test::ignore_signal(test::kSigInt));
  ASSERT_TRUE(test::ignore_signal(test::kSigPipe));
  const int blocked[] = {test::kSigTerm};
  test::BlockedSignals blocking(blocked);

  const std::string whole = output_of({}, "exec cat /proc/self/status");
  std::string status;
  for (const char* field : {"SigBlk:", "SigIgn:", "SigCgt:"}) {
    const size_t at = whole.find(std::string("\n") + field);
    if (at != std::string::npos) status += whole.substr(at + 1, whole.find('\n', at + 1) - at);
  }

  EXPECT_EQ(status,
            "SigBlk:\t0000000000000000\n"
            "SigIgn:\t0000000000000000\n"
            "SigCgt:\t0000000000000000\n");
  // And this process keeps its own.
  EXPECT_EQ(test::signal_handler(test::kSigUsr1), on_signal);
}

TEST_F(PosixSpawnTest, TheChildGetsItsHandlesDirectoryAndGroup) {
  test::ScratchDir dir;
  SpawnSpec spec;
  spec.directory = dir.path();
  spec.input = Redirect::null();
  spec.own_group = true;
  spec.env = {"ZYM_WORD=value"};
  int pid = 0;
  const std::string out = output_of(
      spec, "pwd; echo \"$ZYM_WORD\"; cat; echo to-error >&2; cut -d' ' -f5 /proc/$$/stat", &pid);
  EXPECT_EQ(out, dir.path() + "\nvalue\nto-error\n" + std::to_string(pid) + "\n");
}

TEST_F(PosixSpawnTest, AProgramThatCannotRunIsAFailureWithItsReason) {
  test::ScratchDir dir;
  test::write_file(dir / "plain.txt", "not a program\n");
  struct Case {
    const char* what;
    std::string program;
    std::string directory;
    int error;
  };
  const Case cases[] = {
      {"missing", dir / "none", "", ENOENT},
      {"not executable", dir / "plain.txt", "", EACCES},
      {"a directory", dir.path(), "", EACCES},
      {"a directory that is missing", "/bin/true", dir / "gone", ENOENT},
  };
  const std::string before = test::children_of_this_thread();
  for (const Case& c : cases) {
    SpawnSpec spec;
    spec.program = c.program;
    spec.argv = {"x"};
    spec.directory = c.directory;
    dos::host::Outcome<int> pid = host_.spawn(spec);
    ASSERT_FALSE(pid.ok()) << c.what;
    EXPECT_EQ(pid.error(), c.error) << c.what;
  }
  // None of them is left behind to be reaped.
  EXPECT_EQ(test::children_of_this_thread(), before);
}

}  // namespace
