#include "tests/support/host_conditions.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "tests/support/scratch.h"

namespace test {

static_assert(kSigHup == SIGHUP && kSigInt == SIGINT && kSigAbrt == SIGABRT && kSigKill == SIGKILL &&
              kSigUsr1 == SIGUSR1 && kSigSegv == SIGSEGV && kSigPipe == SIGPIPE && kSigTerm == SIGTERM &&
              kSigWinch == SIGWINCH);

// ---- Signals ----

bool raise_signal(int signal) { return ::raise(signal) == 0; }

bool send_signal(int pid, int signal) { return ::kill(pid, signal) == 0; }

int process_id() { return ::getpid(); }

bool running_as_root() { return ::geteuid() == 0; }

SignalHandler signal_handler(int signal) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

bool set_signal_handler(int signal, SignalHandler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  return ::sigaction(signal, &action, nullptr) == 0;
}

bool ignore_signal(int signal) { return set_signal_handler(signal, SIG_IGN); }

int first_free_realtime_signal() { return SIGRTMIN; }

struct BlockedSignals::Mask {
  sigset_t set;
};

BlockedSignals::BlockedSignals(std::span<const int> signals) : before_(std::make_unique<Mask>()) {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : signals) sigaddset(&blocked, signal);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before_->set);
}

BlockedSignals::~BlockedSignals() { ::pthread_sigmask(SIG_SETMASK, &before_->set, nullptr); }

std::string children_of_this_thread() {
  return read_file("/proc/self/task/" + std::to_string(::gettid()) + "/children");
}

struct SavedSignalActions::Saved {
  int signal = 0;
  struct sigaction action {};
};

SavedSignalActions::SavedSignalActions(std::span<const int> signals) {
  for (int signal : signals) {
    auto saved = std::make_unique<Saved>();
    saved->signal = signal;
    if (::sigaction(signal, nullptr, &saved->action) != 0) ok_ = false;
    saved_.push_back(std::move(saved));
  }
}

SavedSignalActions::~SavedSignalActions() {
  for (const auto& saved : saved_) ::sigaction(saved->signal, &saved->action, nullptr);
}

// ---- Files ----

bool make_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }

bool make_socket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (sock < 0) return false;
  std::copy(path.begin(), path.end(), address.sun_path);
  const bool bound = ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(sock);
  return bound;
}

bool make_null_device(const std::string& path) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

uint64_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

Stamp modification_time(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

bool set_modification_time(const std::string& path, Stamp stamp) {
  const struct timespec at = {stamp.seconds, stamp.nanoseconds};
  const struct timespec times[2] = {at, at};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// ---- Processes ----

ForkedChild::ForkedChild(const std::function<int()>& body) {
  std::fflush(nullptr);  // what stdio holds is written once, not by both
  pid_ = ::fork();
  if (pid_ == 0) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::_exit(body());
  }
}

ForkedChild::~ForkedChild() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void ForkedChild::send(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

RunResult ForkedChild::wait() {
  RunResult r;
  int status = 0;
  if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return r;
  pid_ = -1;
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

// ---- Descriptors ----

StandardOutputTo::StandardOutputTo(const std::string& path) {
  const int to = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (to < 0) return;
  saved_ = ::dup(STDOUT_FILENO);
  if (saved_ >= 0 && ::dup2(to, STDOUT_FILENO) < 0) {
    ::close(saved_);
    saved_ = -1;
  }
  ::close(to);
}

StandardOutputTo::~StandardOutputTo() {
  if (saved_ < 0) return;
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
}

Pipe::Pipe() {
  int ends[2];
  if (::pipe(ends) != 0) return;
  read_end_ = ends[0];
  write_end_ = ends[1];
}

Pipe::~Pipe() {
  if (read_end_ >= 0) ::close(read_end_);
  close_write_end();
}

bool Pipe::write(std::string_view bytes) {
  return ::write(write_end_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void Pipe::close_write_end() {
  if (write_end_ >= 0) ::close(write_end_);
  write_end_ = -1;
}

Pty::Pty() {
  if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    master_ = slave_ = -1;
    return;
  }
  ::fcntl(master_, F_SETFL, O_NONBLOCK);
}

Pty::Pty(int columns, int rows) : Pty() {
  if (ok() && !resize(columns, rows)) {
    ::close(master_);
    ::close(slave_);
    master_ = slave_ = -1;
  }
}

Pty::~Pty() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

bool Pty::resize(int columns, int rows) {
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  return ::ioctl(slave_, TIOCSWINSZ, &size) == 0;
}

bool Pty::wait_for_output(std::chrono::milliseconds timeout) {
  pollfd ready{master_, POLLIN, 0};
  return ::poll(&ready, 1, static_cast<int>(timeout.count())) == 1;
}

std::string Pty::read_available() {
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(master_, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

bool is_raw(int fd) {
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0) return false;
  return (modes.c_lflag & (ECHO | ICANON | ISIG)) == 0 && (modes.c_iflag & (ICRNL | IXON)) == 0 &&
         modes.c_cc[VMIN] == 0 && modes.c_cc[VTIME] == 0;
}

struct SavedTerminalModes::Modes {
  termios saved{};
};

SavedTerminalModes::SavedTerminalModes(int fd) : fd_(fd), modes_(std::make_unique<Modes>()) {
  if (::tcgetattr(fd, &modes_->saved) != 0) modes_.reset();
}

SavedTerminalModes::~SavedTerminalModes() = default;

bool SavedTerminalModes::restore() { return modes_ && ::tcsetattr(fd_, TCSANOW, &modes_->saved) == 0; }

bool SavedTerminalModes::in_force() const {
  termios now{};
  if (!modes_ || ::tcgetattr(fd_, &now) != 0) return false;
  const termios& before = modes_->saved;
  return now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag && now.c_cflag == before.c_cflag &&
         now.c_cc[VMIN] == before.c_cc[VMIN] && now.c_cc[VTIME] == before.c_cc[VTIME];
}

int64_t owner_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_uid);
}

std::string device_and_inode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

int effective_user_id() { return static_cast<int>(::geteuid()); }

std::optional<UserNames> current_user() {
  const passwd* me = ::getpwuid(::geteuid());
  if (!me) return std::nullopt;
  const group* my_group = ::getgrgid(me->pw_gid);
  if (!my_group) return std::nullopt;
  return UserNames{me->pw_name, my_group->gr_name};
}

int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

DatagramSocket::DatagramSocket(const std::string& path) {
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

DatagramSocket::~DatagramSocket() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> DatagramSocket::receive() {
  std::vector<std::string> out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return out;
    out.emplace_back(buffer, static_cast<size_t>(n));
  }
}

}  // namespace test
