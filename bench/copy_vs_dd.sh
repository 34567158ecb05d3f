#!/usr/bin/env bash
# A COPY request of a 1 GiB file through the running service, timed from the
# request appearing to its answer, against `dd bs=65280` and `cp` of the same
# file, in alternating order over several rounds. The fixed cost of a request
# (the one-second busy wait, picking the request up, the answer) is measured
# with a COPY of an empty file and subtracted, so the figure is the copy's.
# COPY flushes its copy to disk before it replaces the destination, so
# `dd conv=fsync` is shown as well. Every copy starts with nothing left to
# write back from the one before.
#   bench/copy_vs_dd.sh [rounds] [MiB]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/zymlan
[ -x "$bin" ] || { echo "build first: scripts/setup.sh" >&2; exit 1; }
rounds=${1:-5}
mib=${2:-1024}
dir=$(mktemp -d "${TMPDIR:-/tmp}/zymbench-XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir "$dir/req" "$dir/out"
head -c "$((mib << 20))" /dev/urandom > "$dir/src.zip"
: > "$dir/empty.zip"
sync

cd "$dir"
DOS_DRIVE_R="$dir/req" DOS_DRIVE_W="$dir" "$bin" 'R:\' /V /T0 > service.txt &
pid=$!
until grep -q "Waiting for files" service.txt 2>/dev/null; do sleep 0.05; done

now() { date +%s.%N; }
# Seconds a command took.
timed() {
  local start end
  start=$(now)
  "$@"
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
request() {  # origin name: one COPY request, waiting for its answer
  printf 'COPY W:\\%s W:\\OUT\\DEST.ZIP\r\n\r\nbench\r\n' "$1" > req/LAN01.TMP
  mv req/LAN01.TMP req/LAN01.REQ
  until [ -e req/LAN01.RSP ]; do sleep 0.002; done
  grep -q "Copy successful" req/LAN01.RSP || { echo "COPY failed: $(cat req/LAN01.RSP)" >&2; exit 1; }
  rm -f req/LAN01.RSP req/LAN01.ACK
}
run() {  # method: one timed copy into out/, then the slate wiped
  case $1 in
    zymlan) timed request src.zip ;;
    empty) timed request empty.zip ;;
    dd) timed dd if=src.zip of=out/DEST.ZIP bs=65280 status=none ;;
    dd_fsync) timed dd if=src.zip of=out/DEST.ZIP bs=65280 conv=fsync status=none ;;
    cp) timed cp src.zip out/DEST.ZIP ;;
  esac
  if [ "$1" != empty ] && ! cmp -s src.zip out/DEST.ZIP; then echo "$1: copy differs" >&2; exit 1; fi
  rm -f out/DEST.ZIP
  sync
}

methods=(zymlan dd cp dd_fsync empty)
declare -A times
run zymlan > /dev/null  # warm-up: the source in the page cache
for ((r = 0; r < rounds; r++)); do
  for ((i = 0; i < ${#methods[@]}; i++)); do
    m=${methods[$(((i + r) % ${#methods[@]}))]}
    times[$m]+="$(run "$m") "
  done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A med
for m in "${methods[@]}"; do
  med[$m]=$(median <<< "${times[$m]}")
  printf '%-9s %8.3f s   (%s)\n' "$m" "${med[$m]}" "${times[$m]% }"
done
awk -v z="${med[zymlan]}" -v e="${med[empty]}" -v d="${med[dd]}" -v c="${med[cp]}" -v f="${med[dd_fsync]}" \
    -v mib="$mib" -v rounds="$rounds" 'BEGIN {
  net = z - e
  printf "%d MiB, %d rounds, medians. Request overhead (COPY of an empty file): %.3f s\n", mib, rounds, e
  printf "COPY less overhead: %.3f s (%.0f MiB/s)\n", net, mib / net
  printf "ratio COPY / dd bs=65280:       %.2f   (with the overhead: %.2f)\n", net / d, z / d
  printf "ratio COPY / cp:                %.2f   (with the overhead: %.2f)\n", net / c, z / c
  printf "ratio COPY / dd conv=fsync:     %.2f\n", net / f }'
