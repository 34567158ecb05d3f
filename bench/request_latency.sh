#!/usr/bin/env bash
# Time from writing a STATS request to its answer at /T1, median of 50,
# against the one-second wait the service must make after marking the
# line busy.
#   bench/request_latency.sh [requests]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/request_latency_bench
[ -x "$bin" ] && [ -x build/zymlan ] || { echo "build first: cmake --build build" >&2; exit 1; }
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$bin" build/zymlan "${1:-50}"
