#!/usr/bin/env bash
# Extra time of dos::system("prog args") (Z:\COMMAND.COM /c) over starting
# the same trivial host program directly, medians over many runs.
#   bench/run_command.sh [runs] [program] [arguments...]
# The default program is `true` along the host PATH; a PATH of only /usr/bin
# shows the interpreter's own cost apart from a long PATH search.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/run_command_bench
[ -x "$bin" ] || { echo "build first: cmake --build build" >&2; exit 1; }
"$bin" "${1:-500}" "${@:2}"
