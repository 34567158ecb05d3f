#!/usr/bin/env bash
# Only the host layer (dos/host/) calls the operating system: no other
# source includes a POSIX or Linux header, a header (.h) no more than a
# source. The tests' own host conditions (FIFOs, ptys, signals, child
# processes) are made in tests/support/, and the benchmark peers in bench/
# are host programs by nature. Run by the test suite (IncludeRuleTest);
# fails with every offending line.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# POSIX and Linux headers by name, and the folders that hold only such.
names='unistd|fcntl|signal|termios|dirent|poll|pty|spawn|term|curses|ncurses|pthread|pwd|grp|dlfcn|libgen|limits'
names+='|utime|utmp|utmpx|sched|semaphore|mqueue|netdb|ifaddrs|resolv|syslog|glob|fnmatch|wordexp|regex|ftw|fts'
names+='|strings|err|error|execinfo|paths|shadow|crypt|langinfo|iconv|nl_types|aio|mntent|ucontext|ulimit'
names+='|sgtty|link|elf|malloc|endian|byteswap|features|search|monetary|fmtmsg|ndbm|stropts|tar|cpio|trace|sysexits'
folders='sys|linux|asm|asm-generic|bits|gnu|netinet|netpacket|arpa|net|scsi|mtd|sound|systemd'
headers="($names)\\.h|($folders)/[A-Za-z0-9_./-]+\\.h|csignal"
include="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($headers)[>\"]"

# Every C and C++ file of the tree but those of the host layer, the tests'
# support, bench/, hidden folders and build trees (a CMakeCache.txt marks
# one, whatever its name).
found=$(find . -mindepth 1 \
          \( -path ./dos/host -o -path ./tests/support -o -path ./bench -o -name '.*' \) -prune -o \
          -type d -exec test -e '{}/CMakeCache.txt' \; -prune -o \
          -type f \( -name '*.cc' -o -name '*.h' -o -name '*.cpp' -o -name '*.hpp' -o -name '*.c' \) -print0 \
        | sort -z | xargs -0 -r grep -nHE "$include" | sed 's|^\./||' || true)
if [ -n "$found" ]; then
  {
    echo "FAILED: system headers outside dos/host/ (and tests/support/):"
    echo "$found" | sed 's/^/  /'
    echo "Reach the host through the machine (dos::host::Host), make test conditions with"
    echo "std::filesystem or tests/support/host_conditions.h, or add the call to dos/host/."
  } >&2
  exit 1
fi
echo "System headers only in dos/host/ and tests/support/."
