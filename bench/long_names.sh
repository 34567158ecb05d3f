#!/usr/bin/env bash
# DIR of a directory of long host names, each shown under its alias, against
# DIR of as many 8.3 names (what DIR listed before aliases) and `ls -l` of
# the long names: medians of alternating rounds, and their ratios.
#   bench/long_names.sh [files] [rounds] [another COMMAND.COM]
# The other COMMAND.COM (an older build, for instance) lists the 8.3 names
# too, in the same rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
com=build/zdrive/COMMAND.COM
[ -x "$com" ] || { echo "build first: cmake --build build" >&2; exit 1; }
files=${1:-10000}
rounds=${2:-21}
other=${3:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/long" "$tmp/short"
(cd "$tmp/long" && seq -f "a long upload name number %g.zip" 1 "$files" | tr '\n' '\0' | xargs -0 touch)
(cd "$tmp/short" && seq -f "F%07g.ZIP" 1 "$files" | xargs touch)
sleep 3  # quiet directories, as a board's download directories are

# Microseconds of one run of the command.
micros() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
dir_of() { DOS_DRIVE_D="$2" "$1" /c 'dir D:\'; }

declare -A samples
for ((i = 0; i < rounds; i++)); do
  samples[long]+="$(micros dir_of "$com" "$tmp/long") "
  samples[short]+="$(micros dir_of "$com" "$tmp/short") "
  samples[ls]+="$(micros ls -l "$tmp/long") "
  [ -n "$other" ] && samples[other]+="$(micros dir_of "$other" "$tmp/short") "
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
long=$(median <<<"${samples[long]}")
short=$(median <<<"${samples[short]}")
ls_l=$(median <<<"${samples[ls]}")
ms() { awk -v u="$1" 'BEGIN {printf "%.2f ms", u / 1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

echo "load average $(cut -d' ' -f1-3 /proc/loadavg); $files files, median of $rounds rounds"
echo "DIR of long names (aliases):  $(ms "$long")"
echo "DIR of 8.3 names:             $(ms "$short")   long/8.3 $(ratio "$long" "$short")"
echo "ls -l of the long names:      $(ms "$ls_l")   long/ls -l $(ratio "$long" "$ls_l")"
if [ -n "$other" ]; then
  before=$(median <<<"${samples[other]}")
  echo "DIR of 8.3 names by $other: $(ms "$before")   long/that $(ratio "$long" "$before")"
fi
