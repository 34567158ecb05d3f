#!/usr/bin/env bash
# Only the host layer (dos/host/) calls the operating system: no other
# source includes a POSIX or Linux header. The tests' own host conditions
# (FIFOs, ptys, signals, child processes) are made in tests/support/, and
# the benchmark peers in bench/ are host programs by nature.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

headers='unistd\.h|fcntl\.h|sys/[a-z_/]+\.h|signal\.h|csignal|termios\.h|dirent\.h|poll\.h|pty\.h|spawn\.h|term\.h|curses\.h|ncurses\.h|linux/[a-z_/]+\.h|pthread\.h|pwd\.h|grp\.h|dlfcn\.h|libgen\.h|limits\.h|systemd/[a-z_-]+\.h'
found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($headers)>" \
          --include='*.cc' --include='*.h' dos service launcher screen zymdir tests \
        | grep -vE '^(dos/host/|tests/support/)' || true)
if [ -n "$found" ]; then
  echo "System headers outside dos/host/ (and tests/support/):"
  echo "$found"
  exit 1
fi
echo "System headers only in dos/host/ and tests/support/."
