#!/usr/bin/env bash
# What swapping costs a request: run_command("true") through each swap store
# (EMS, XMS, file) against swapping off, with a 64 KiB main block.
#   bench/swap.sh [runs] [main block KiB]
# PATH holds one small directory with `true`, so that the figures show the
# swap and not the search of a large /usr/bin (which the swapping launcher
# does itself, before the interpreter searches again); SWAP_BENCH_PATH=host
# keeps the host's PATH.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/swap_bench
[ -x "$bin" ] || { echo "build first: cmake --build build" >&2; exit 1; }
if [ "${SWAP_BENCH_PATH:-}" = host ]; then
  exec "$bin" "${1:-200}" "${2:-64}"
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$(type -P true)" "$dir/true"
TMP="$dir" TEMP="$dir" PATH="$dir" "$bin" "${1:-200}" "${2:-64}"
