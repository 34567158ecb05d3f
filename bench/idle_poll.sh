#!/usr/bin/env bash
# CPU time of one idle poll of the request directory when it also holds
# 10,000 unrelated files. Runs the service with /T0 (no wait between polls)
# for a few seconds and divides its CPU time by the number of polls, which
# is the number of clock updates it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/zymlan
[ -x "$bin" ] || { echo "build first: scripts/setup.sh" >&2; exit 1; }
seconds=${1:-5}
dir=$(mktemp -d /tmp/zymbench-XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/req"
for i in $(seq -w 1 10000); do : > "$dir/req/FILE$i.TXT"; done

cd "$dir"
TIMEFORMAT='%U %S'
cpu=$( { time DOS_DRIVE_R="$dir/req" timeout -s TERM "$seconds" \
          "$OLDPWD/$bin" 'R:\' /V /T0 > out.txt; } 2>&1 ) || true
polls=$(tr -cd '\r' < out.txt | wc -c)
polls=$((polls / 2))
read -r user sys <<< "$cpu"
awk -v u="$user" -v s="$sys" -v p="$polls" 'BEGIN {
  printf "polls: %d  cpu: %.2f s (user %.2f, system %.2f)  per poll: %.3f ms\n", p, u + s, u, s, (u + s) * 1000 / p }'
