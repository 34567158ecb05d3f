#!/usr/bin/env bash
# CPU time of one idle poll of the request directory holding 0, 1,000 and
# 100,000 unrelated files, against a stat() of the directory, in one run.
#   bench/idle_poll.sh [polls] [file counts...]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/idle_poll_bench
[ -x "$bin" ] || { echo "build first: cmake --build build" >&2; exit 1; }
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$bin" "${1:-20000}" "${@:2}"
