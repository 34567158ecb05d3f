#include "tests/support/tmux.h"

#include <unistd.h>

#include <atomic>
#include <sstream>

#include "tests/support/run.h"

namespace test {
namespace {

std::string tmux_path() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/tmux";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "tmux";
}

std::atomic<int> servers{0};

}  // namespace

TmuxPane::TmuxPane(int columns, int rows, const std::string& cwd, const std::vector<std::string>& env)
    : socket_("zym-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(servers++)) {
  std::vector<std::string> args = {"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns),
                                   "-y", std::to_string(rows), "-c", cwd};
  for (const std::string& e : env) {
    args.push_back("-e");
    args.push_back(e);
  }
  args.push_back("bash --norc --noprofile");
  ok_ = tmux(args);
  // The pane keeps the size it was given, however the server is attached.
  if (ok_) tmux({"set-option", "-g", "window-size", "manual"});
}

TmuxPane::~TmuxPane() { tmux({"kill-server"}); }

bool TmuxPane::tmux(std::vector<std::string> args, std::string* out) {
  RunOptions o;
  o.argv = {tmux_path(), "-L", socket_};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  RunResult r = run(o);
  if (out) *out = r.out;
  return r.exit_code == 0;
}

void TmuxPane::type_line(const std::string& line) {
  tmux({"send-keys", "-l", line});
  tmux({"send-keys", "Enter"});
}

void TmuxPane::keys(const std::string& names) { tmux({"send-keys", names}); }

void TmuxPane::resize(int columns, int rows) {
  tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxPane::capture(bool escapes) {
  std::string out;
  if (escapes) {
    tmux({"capture-pane", "-p", "-e", "-N"}, &out);
  } else {
    tmux({"capture-pane", "-p", "-N"}, &out);
  }
  return out;
}

std::string TmuxPane::row(int n) {
  std::istringstream lines(capture());
  std::string line;
  for (int i = 0; i <= n && std::getline(lines, line); ++i) {
    if (i == n) return line;
  }
  return {};
}

std::string TmuxPane::foreground() {
  std::string out;
  tmux({"display-message", "-p", "#{pane_current_command}"}, &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string TmuxPane::title() {
  std::string out;
  tmux({"display-message", "-p", "#{pane_title}"}, &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::pair<int, int> TmuxPane::cursor() {
  std::string out;
  tmux({"display-message", "-p", "#{cursor_x} #{cursor_y}"}, &out);
  std::istringstream in(out);
  std::pair<int, int> at{-1, -1};
  in >> at.first >> at.second;
  return at;
}

bool TmuxPane::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
  return eventually([&] { return capture().find(text) != std::string::npos; }, timeout);
}

}  // namespace test
