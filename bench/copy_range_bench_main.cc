// The copy_file_range peer of bench/copy_vs_dd.sh: the whole file copied
// inside the kernel (or by a reflink where the file system shares extents),
// then fdatasync, as a durable copy that never passes through the program.
//   copy_range_bench ORIGIN COPY
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: copy_range_bench ORIGIN COPY\n");
    return 2;
  }
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  struct stat st {};
  if (::fstat(in, &st) != 0) return 1;
  off_t left = st.st_size;
  while (left > 0) {
    // The kernel moves at most about 2 GiB a call.
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::fprintf(stderr, "copy_file_range: %s\n", n < 0 ? std::strerror(errno) : "origin ended early");
      return 1;
    }
    left -= n;
  }
  if (::fdatasync(out) != 0) {
    std::fprintf(stderr, "fdatasync: %s\n", std::strerror(errno));
    return 1;
  }
  return ::close(out) == 0 && ::close(in) == 0 ? 0 : 1;
}
