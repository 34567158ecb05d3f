#!/usr/bin/env bash
# Times zymdir creating many line directories, at two sizes ten times apart,
# so that a per-line cost growing with the directory's size shows at once.
# Usage: bench/zymdir_lines.sh [build dir] [highest line number]
set -euo pipefail
build=${1:-build}
lines=${2:-100000}
bin=$build/zymdir
[ -x "$bin" ] || { echo "no $bin: build first" >&2; exit 1; }

run() {
  local n=$1 scratch start end
  scratch=$(mktemp -d /tmp/zymdir-bench-XXXXXX)
  start=$(date +%s%N)
  env -i DOS_DRIVE_X="$scratch" "$bin" 'x:\zym' "$n" >/dev/null || true
  end=$(date +%s%N)
  rm -rf "$scratch"
  local ns=$((end - start))
  printf '%8d lines: %6d ms, %5d us a line\n' "$n" $((ns / 1000000)) $((ns / 1000 / (n + 2)))
}

run $((lines / 10))
run "$lines"
