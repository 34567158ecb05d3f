#!/usr/bin/env bash
# Makes dos/shell/startup.order again: the functions a start of the Z:
# programs runs, the most used first, from perf samples of many short
# command lines (a miss along PATH, a host program, a built-in, DIR). The
# link lays them out together (CMakeLists.txt), so that a start touches a
# few pages of code instead of pages spread over the whole program. Run it
# when the start-up path changed much; a function renamed since only
# falls back to its place in the default layout.
#   scripts/startup_order.sh [build directory] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-3000}
interpreter=$(realpath "$build/zdrive/COMMAND.COM")
[ -x "$interpreter" ] || { echo "build first: cmake --build $build" >&2; exit 1; }
command -v perf >/dev/null || { echo "needs perf (linux-perf)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for i in 1 2 3; do : >"$work/FILE$i.TXT"; done
(cd "$work" && perf record -q -F 49000 -o "$work/perf.data" -- sh -c "
  for i in \$(seq $rounds); do
    '$interpreter' /c zymnone; '$interpreter' /c true; '$interpreter' /c ECHO hi; '$interpreter' /c DIR
  done" >/dev/null 2>&1)
{
  echo "# Functions a start of the Z: programs runs, the most used first"
  echo "# (scripts/startup_order.sh, $(date -u +%Y-%m-%d))."
  perf report -i "$work/perf.data" --no-demangle --comm COMMAND.COM --dso COMMAND.COM \
    --sort sym --stdio -g none 2>/dev/null |
    sed -n 's/.*\[\.\] \([^ ]*\).*/\1/p' | grep -v -e '@' -e '^0x'
} >dos/shell/startup.order
echo "dos/shell/startup.order: $(grep -vc '^#' dos/shell/startup.order) functions"
