#include "tests/support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <stdexcept>

#include "tests/support/scratch.h"

extern char** environ;

namespace test {
namespace {

std::vector<std::string> build_env(const RunOptions& options) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    if (options.clean_env && entry.rfind("PATH=", 0) != 0) continue;
    out.push_back(entry);
  }
  for (const std::string& add : options.env) {
    std::string name = add.substr(0, add.find('=') + 1);
    std::erase_if(out, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    out.push_back(add);
  }
  return out;
}

// In the child: never returns.
[[noreturn]] void exec_child(const RunOptions& options, const std::vector<std::string>& env, int in_fd,
                             int out_fd, int err_fd) {
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

RunResult status_result(int status) {
  RunResult r;
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

}  // namespace

std::string host_program(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/", "/usr/games/", "/usr/local/bin/"}) {
    std::string path = dir + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

RunResult run(const RunOptions& options) {
  std::vector<std::string> env = build_env(options);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) exec_child(options, env, in[0], out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (options.input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  RunResult result;
  std::string* sinks[] = {&result.out, &result.err};
  int fds[] = {out[0], err[0]};
  int open_fds = 2;
  while (open_fds > 0 || in[1] >= 0) {
    pollfd p[3];
    int n = 0;
    for (int i = 0; i < 2; ++i)
      if (fds[i] >= 0) p[n++] = {fds[i], POLLIN, 0};
    if (in[1] >= 0) p[n++] = {in[1], POLLOUT, 0};
    if (poll(p, static_cast<nfds_t>(n), -1) < 0) continue;
    for (int i = 0; i < n; ++i) {
      if (!p[i].revents) continue;
      if (p[i].fd == in[1]) {
        ssize_t w = write(in[1], options.input.data() + written, options.input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 || written == options.input.size()) {
          close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      int which = p[i].fd == fds[0] ? 0 : 1;
      char buf[65536];
      ssize_t r = read(fds[which], buf, sizeof buf);
      if (r > 0) {
        sinks[which]->append(buf, static_cast<size_t>(r));
      } else {
        close(fds[which]);
        fds[which] = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult r = status_result(status);
  r.out = std::move(result.out);
  r.err = std::move(result.err);
  return r;
}

Child::Child(const RunOptions& options, const std::string& out_path, const std::string& err_path)
    : out_path_(out_path), err_path_(err_path) {
  std::vector<std::string> env = build_env(options);
  int in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ == 0) exec_child(options, env, in_fd, out_fd, err_fd);
  close(in_fd);
  close(out_fd);
  close(err_fd);
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void Child::send(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

std::optional<RunResult> Child::wait(std::chrono::milliseconds timeout) {
  int status = 0;
  bool done = eventually([&] { return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
  if (!done) return std::nullopt;
  pid_ = -1;
  RunResult r = status_result(status);
  r.out = read_file(out_path_);
  r.err = read_file(err_path_);
  return r;
}

}  // namespace test
