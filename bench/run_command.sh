#!/usr/bin/env bash
# Extra time of dos::system("prog args") (Z:\COMMAND.COM /c) over starting
# the same trivial host program directly, medians over many runs; then the
# interpreter against sh, for a program early along PATH (`true`), for one
# in a directory added at the end of PATH, and for one that is not found.
#   bench/run_command.sh [runs] [program] [arguments...]
# With a program named, only that one is measured. A PATH of only /usr/bin
# shows the interpreter's own cost apart from a long PATH search.
# BENCH_BUILD names another build directory, for COMMAND.COM linked
# another way (cmake -B build-static -DZYMLAN_COMMAND_COM_LINK=static).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BENCH_BUILD:-build}/run_command_bench
[ -x "$bin" ] || { echo "build first: cmake --build ${BENCH_BUILD:-build}" >&2; exit 1; }
runs=${1:-500}
if (($# > 1)); then
  exec "$bin" "$runs" "${@:2}"
fi
echo "load average $(cut -d' ' -f1-3 /proc/loadavg); PATH=$PATH"
"$bin" "$runs" true
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$(type -P true)" "$dir/zymlast"
# A PATH directory as on a running system, unchanged for a while: one
# changed within the last seconds is read by every interpreter, since the
# host's coarse directory stamps cannot yet show that it holds still.
sleep 3
echo
PATH="$PATH:$dir" "$bin" "$runs" zymlast
echo
"$bin" "$runs" zymnone
