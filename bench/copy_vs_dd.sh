#!/usr/bin/env bash
# A COPY request of a 1 GiB file through the running service, timed from the
# request appearing to its answer, against other copies that leave the file
# on disk as COPY does: `dd bs=65280 conv=fsync` (the same block size), `cp`
# then `sync FILE`, `dd bs=1M conv=fdatasync` (1 MiB reads and writes, then
# one fdatasync: the fastest durable copy where the page cache takes large
# folios cheaply) and `dd bs=64K conv=fdatasync` (where it does not). Each
# runs with the origin in the page cache (warm) and with it evicted first
# (cold: the origin's pages dropped with `dd iflag=nocache count=0`, which
# leaves the rest of the machine's cache alone). Methods alternate in order
# over the rounds; the figures are medians. The fixed cost of a request (the
# one-second busy wait, picking the request up, the answer) is measured with
# a COPY of an empty file and subtracted, so the figure is the copy's. Every
# copy starts with nothing left to write back from the one before. Each
# figure is given as wall time and as CPU time (for the service: its own
# processor time during the request), since on a shared machine the wall
# time of a copy from the page cache mostly measures how long it waited for
# a processor.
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
# The service's CPU seconds so far (its time on a processor, from the
# scheduler's count in nanoseconds).
service_cpu() { awk '{ printf "%.6f\n", $1 / 1e9 }' "/proc/$pid/schedstat"; }
# Wall and CPU seconds of a command: on a busy machine the wall time
# mostly shows how long the copy waited for a processor.
timed() {
  local start end cpu
  start=$(now)
  cpu=$( { /usr/bin/time -f '%U %S' "$@" > /dev/null; } 2>&1 | tail -1)
  end=$(now)
  awk -v a="$start" -v b="$end" -v c="$cpu" 'BEGIN { split(c, t, " "); printf "%.3f/%.3f\n", b - a, t[1] + t[2] }'
}
# The same for a request, whose CPU time is the service's.
timed_request() {
  local start end c0 c1
  c0=$(service_cpu)
  start=$(now)
  request "$1"
  end=$(now)
  c1=$(service_cpu)
  awk -v a="$start" -v b="$end" -v c="$c0" -v d="$c1" 'BEGIN { printf "%.3f/%.3f\n", b - a, d - c }'
}
request() {  # origin name: one COPY request, waiting for its answer
  printf 'COPY W:\\%s W:\\OUT\\DEST.ZIP\r\n\r\nbench\r\n' "$1" > req/LAN01.TMP
  mv req/LAN01.TMP req/LAN01.REQ
  until [ -e req/LAN01.RSP ]; do sleep 0.002; done
  grep -q "Copy successful" req/LAN01.RSP || { echo "COPY failed: $(cat req/LAN01.RSP)" >&2; exit 1; }
  rm -f req/LAN01.RSP req/LAN01.ACK
}
cache() {  # warm or cold: the origin's pages in the page cache, or none
  if [ "$1" = cold ]; then
    dd if=src.zip iflag=nocache count=0 status=none
  else
    cat src.zip > /dev/null
  fi
}
run() {  # method cache: one timed copy into out/, then the slate wiped
  cache "$2"
  case $1 in
    zymlan) timed_request src.zip ;;
    empty) timed_request empty.zip ;;
    dd_65280) timed dd if=src.zip of=out/DEST.ZIP bs=65280 conv=fsync status=none ;;
    cp_sync) timed sh -c 'cp src.zip out/DEST.ZIP && sync out/DEST.ZIP' ;;
    dd_1m) timed dd if=src.zip of=out/DEST.ZIP bs=1M conv=fdatasync status=none ;;
    dd_64k) timed dd if=src.zip of=out/DEST.ZIP bs=64K conv=fdatasync status=none ;;
  esac
  if [ "$1" != empty ] && ! cmp -s src.zip out/DEST.ZIP; then echo "$1: copy differs" >&2; exit 1; fi
  rm -f out/DEST.ZIP
  sync
}

methods=(zymlan dd_65280 cp_sync dd_1m dd_64k empty)
declare -A times
run zymlan warm > /dev/null  # warm-up
for ((r = 0; r < rounds; r++)); do
  for c in warm cold; do
    for ((i = 0; i < ${#methods[@]}; i++)); do
      m=${methods[$(((i + r) % ${#methods[@]}))]}
      [ "$m" = empty ] && [ "$c" = cold ] && continue  # nothing to read
      times[$m.$c]+="$(run "$m" "$c") "
    done
  done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
wall() { tr ' ' '\n' | cut -d/ -f1; }
cpu() { tr ' ' '\n' | cut -d/ -f2; }
declare -A med
printf '%d MiB, %d rounds, medians of wall/CPU seconds; load average %s\n' "$mib" "$rounds" "$(cut -d' ' -f1-3 /proc/loadavg)"
for m in empty.warm; do
  med[$m.wall]=$(wall <<< "${times[$m]}" | median)
  med[$m.cpu]=$(cpu <<< "${times[$m]}" | median)
done
printf 'request overhead (COPY of an empty file): %.3f s, CPU %.3f s  (%s)\n' \
  "${med[empty.warm.wall]}" "${med[empty.warm.cpu]}" "${times[empty.warm]% }"
for c in warm cold; do
  for m in zymlan dd_65280 cp_sync dd_1m dd_64k; do
    med[$m.$c.wall]=$(wall <<< "${times[$m.$c]}" | median)
    med[$m.$c.cpu]=$(cpu <<< "${times[$m.$c]}" | median)
    printf '%-5s %-9s %7.3f s  CPU %6.3f s   (%s)\n' "$c" "$m" "${med[$m.$c.wall]}" "${med[$m.$c.cpu]}" \
      "${times[$m.$c]% }"
  done
  for k in wall cpu; do
    awk -v z="${med[zymlan.$c.$k]}" -v e="${med[empty.warm.$k]}" -v d="${med[dd_65280.$c.$k]}" \
        -v p="${med[cp_sync.$c.$k]}" -v m="${med[dd_1m.$c.$k]}" -v s="${med[dd_64k.$c.$k]}" -v c="$c" -v k="$k" 'BEGIN {
      net = z - e
      printf "%s %-4s COPY less overhead %.3f s; ratio to dd bs=1M conv=fdatasync %.2f (target 1.10), ", c, k, net, net / m
      printf "to dd bs=64K conv=fdatasync %.2f, to dd bs=65280 conv=fsync %.2f, to cp then sync FILE %.2f\n", net / s, net / d, net / p }'
  done
done
