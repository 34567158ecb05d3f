#!/usr/bin/env bash
# What the number of other files in the directories costs, at /T1, in one
# run: with 0, 1,000, 10,000 and 100,000 other files, a STATS request from
# being written to its answer (median) and its CPU time, a 4 KiB COPY into
# a destination directory that size (CPU time and latency), the CPU time a
# second while idle against a loop that sleeps a second and stats the
# directory, and DIR through COMMAND.COM into a file against `ls -l`.
#   bench/directory_size.sh [stats requests] [copies] [file counts...]
# ZYMLAN=... and COMMAND_COM=... measure other builds (another branch's) with
# the same script.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/directory_size_bench
zymlan=${ZYMLAN:-build/zymlan}
command_com=${COMMAND_COM:-build/zdrive/COMMAND.COM}
[ -x "$bin" ] && [ -x "$zymlan" ] && [ -x "$command_com" ] || { echo "build first: cmake --build build" >&2; exit 1; }
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$bin" "$zymlan" "$command_com" "${1:-20}" "${2:-10}" "${@:3}"
