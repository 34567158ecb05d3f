#!/usr/bin/env bash
# A STATS request with 0, 1,000, 10,000 and 100,000 other files in the
# request directory, and a COPY of 4 KiB into a destination directory of as
# many: median latency at /T1 and CPU time per request.
#   bench/lookups.sh [requests] [file counts...] (ZYMLAN=path times another build)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/lookups_bench
[ -x "$bin" ] && [ -x build/zymlan ] || { echo "build first: cmake --build build" >&2; exit 1; }
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$bin" "${ZYMLAN:-build/zymlan}" "${1:-10}" "${@:2}"
