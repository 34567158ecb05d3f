// A host program for the tests: writes its working directory and each
// argument on a line of its own (LF only), so a test sees exactly what
// reached it. Environment switches:
//   ARGV_DUMP_ENV=NAME,NAME  also writes those variables ("env NAME=value")
//   ARGV_DUMP_STDIN=1        also writes what standard input holds
//   ARGV_DUMP_TEXT=text      also writes the text as it is
//   ARGV_DUMP_EXIT=n         exits with n
//   ARGV_DUMP_SIGNAL=n       ends by signal n
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
  char cwd[PATH_MAX];
  printf("cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
  for (int i = 1; i < argc; ++i) printf("arg=%s\n", argv[i]);
  if (const char* names = getenv("ARGV_DUMP_ENV")) {
    std::string list = names;
    size_t at = 0;
    while (at <= list.size()) {
      size_t comma = list.find(',', at);
      std::string name = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      const char* value = getenv(name.c_str());
      printf("env %s=%s\n", name.c_str(), value ? value : "(unset)");
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  if (getenv("ARGV_DUMP_STDIN")) {
    std::string in;
    char buffer[4096];
    ssize_t n;
    while ((n = read(0, buffer, sizeof buffer)) > 0) in.append(buffer, static_cast<size_t>(n));
    printf("stdin=%s\n", in.c_str());
  }
  if (const char* text = getenv("ARGV_DUMP_TEXT")) fputs(text, stdout);
  fflush(stdout);
  if (const char* sig = getenv("ARGV_DUMP_SIGNAL")) {
    signal(atoi(sig), SIG_DFL);
    raise(atoi(sig));
  }
  if (const char* code = getenv("ARGV_DUMP_EXIT")) return atoi(code);
  return 0;
}
