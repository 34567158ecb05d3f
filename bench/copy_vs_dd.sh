#!/usr/bin/env bash
# A COPY request through the running service, timed from the request
# appearing to its answer, against the durable copies a host makes of the
# same file: `dd bs=64K conv=fdatasync`, `dd bs=1M conv=fdatasync`, `cp`
# then `sync FILE`, `cp --reflink=auto` then `sync FILE`, and
# copy_file_range then fdatasync (build/copy_range_bench). Sizes 16 MiB,
# 256 MiB, 1 GiB and 4 GiB by default.
#
# Each copy runs with the origin in the page cache (warm) and with it
# evicted first (cold: its pages dropped with `dd iflag=nocache count=0`,
# which leaves the rest of the cache alone). On a virtual machine memory
# freed a few seconds ago costs more to take again than memory freed just
# now, so every copy's data starts the same pause after the eviction (or
# the warming read): the peers sleep BENCH_PAUSE seconds, the request is
# put in place the service's one-second busy wait earlier. Every copy
# starts with nothing left to write back from the one before.
#
# Methods alternate in order over the rounds. The fixed cost of a request
# (the busy wait, picking the request up, the answer) is measured with a
# COPY of an empty file and taken off. Figures are medians with the range
# over the rounds, as wall time and as CPU time (for the service its own
# processor time during the request), since on a shared machine the wall
# time mostly shows how long a copy waited. Ratios are taken round by
# round, COPY against each peer of the same round. At the end: the
# service's resident set, its largest seen during a copy and its peak.
#
#   bench/copy_vs_dd.sh [rounds] [MiB...]
#   BENCH_DIR=/dev/shm BENCH_CACHE=warm bench/copy_vs_dd.sh 5 256
# BENCH_DIR: where the files go (the file system measured; default
# $TMPDIR or /tmp). BENCH_CACHE: "warm cold" (default) or one of them; a
# tmpfs has no cold. BENCH_PAUSE: seconds, default 3.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/zymlan
helper=$PWD/build/copy_range_bench
[ -x "$bin" ] && [ -x "$helper" ] || { echo "build first: scripts/setup.sh" >&2; exit 1; }
rounds=${1:-5}
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(16 256 1024 4096)
read -ra caches <<< "${BENCH_CACHE:-warm cold}"
pause=${BENCH_PAUSE:-3}
busy_wait=1
dir=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/zymbench-XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir "$dir/req" "$dir/out"
: > "$dir/empty.zip"

cd "$dir"
DOS_DRIVE_R="$dir/req" DOS_DRIVE_W="$dir" "$bin" 'R:\' /V /T0 > service.txt &
pid=$!
until grep -q "Waiting for files" service.txt 2>/dev/null; do sleep 0.05; done

now() { date +%s.%N; }
# The service's CPU seconds so far (its time on a processor, from the
# scheduler's count in nanoseconds).
service_cpu() { awk '{ printf "%.6f\n", $1 / 1e9 }' "/proc/$pid/schedstat"; }
status_kb() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$pid/status"; }
rss_max=0
# Wall and CPU seconds of a command.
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
  local n=0 rss
  printf 'COPY W:\\%s W:\\OUT\\DEST.ZIP\r\n\r\nbench\r\n' "$1" > req/LAN01.TMP
  mv req/LAN01.TMP req/LAN01.REQ
  until [ -e req/LAN01.RSP ]; do
    sleep 0.002
    # The resident set now and then, while the copy runs.
    if ((++n % 25 == 0)); then
      rss=$(status_kb VmRSS)
      ((rss > rss_max)) && rss_max=$rss
    fi
  done
  grep -q "Copy successful" req/LAN01.RSP || { echo "COPY failed: $(cat req/LAN01.RSP)" >&2; exit 1; }
  rm -f req/LAN01.RSP req/LAN01.ACK
}
prepare() {  # cache: the origin's pages in the page cache, or none
  if [ "$1" = cold ]; then
    dd if=src.zip iflag=nocache count=0 status=none
  else
    cat src.zip > /dev/null
  fi
}
run() {  # method cache: one timed copy into out/, then the slate wiped
  prepare "$2"
  case $1 in
    zymlan | empty) sleep "$(awk -v p="$pause" -v b="$busy_wait" 'BEGIN { print (p > b ? p - b : 0) }')" ;;
    *) sleep "$pause" ;;
  esac
  case $1 in
    zymlan) timed_request src.zip ;;
    empty) timed_request empty.zip ;;
    dd_64k) timed dd if=src.zip of=out/DEST.ZIP bs=64K conv=fdatasync status=none ;;
    dd_1m) timed dd if=src.zip of=out/DEST.ZIP bs=1M conv=fdatasync status=none ;;
    cp_sync) timed sh -c 'cp src.zip out/DEST.ZIP && sync out/DEST.ZIP' ;;
    cp_reflink) timed sh -c 'cp --reflink=auto src.zip out/DEST.ZIP && sync out/DEST.ZIP' ;;
    copy_range) timed "$helper" src.zip out/DEST.ZIP ;;
  esac
  if [ "$1" != empty ] && ! cmp -s src.zip out/DEST.ZIP; then echo "$1: copy differs" >&2; exit 1; fi
  rm -f out/DEST.ZIP
  sync
}

methods=(zymlan dd_64k dd_1m cp_sync cp_reflink copy_range empty)
peers=(dd_64k dd_1m cp_sync cp_reflink copy_range)
declare -A name=([zymlan]="COPY less the fixed cost" [dd_64k]="dd bs=64K conv=fdatasync"
                 [dd_1m]="dd bs=1M conv=fdatasync" [cp_sync]="cp, sync FILE"
                 [cp_reflink]="cp --reflink=auto, sync FILE" [copy_range]="copy_file_range, fdatasync"
                 [empty]="COPY of an empty file")
# "median [lowest-highest]" of the numbers on standard input.
spread() {
  sort -g | awk -v f="$1" '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf f " [" f "-" f "]", m, v[1], v[NR] }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { tr ' ' '\n' | grep . | cut -d/ -f"$1"; }

printf 'file system: %s (%s); pause %s s; %d rounds; load average %s\n' "$(df --output=fstype . | tail -1)" \
  "$dir" "$pause" "$rounds" "$(cut -d' ' -f1-3 /proc/loadavg)"
for mib in "${sizes[@]}"; do
  head -c "$((mib << 20))" /dev/urandom > src.zip
  sync
  declare -A times=()
  run zymlan warm > /dev/null  # warm-up
  for ((r = 0; r < rounds; r++)); do
    for c in "${caches[@]}"; do
      for ((i = 0; i < ${#methods[@]}; i++)); do
        m=${methods[$(((i + r) % ${#methods[@]}))]}
        # An empty file has nothing to read: it is timed once a round,
        # whichever caches are measured.
        if [ "$m" = empty ]; then
          [ "$c" = "${caches[0]}" ] && times[empty.warm]+="$(run empty warm) "
          continue
        fi
        times[$m.$c]+="$(run "$m" "$c") "
      done
    done
  done
  # The fixed cost of a request, taken off every COPY.
  fixed_wall=$(column_of 1 <<< "${times[empty.warm]}" | median)
  fixed_cpu=$(column_of 2 <<< "${times[empty.warm]}" | median)
  printf '\n%d MiB: COPY of an empty file %.3f s, CPU %.3f s (medians)\n' "$mib" "$fixed_wall" "$fixed_cpu"
  for c in "${caches[@]}"; do
    net=$(tr ' ' '\n' <<< "${times[zymlan.$c]}" | grep . |
          awk -F/ -v w="$fixed_wall" -v u="$fixed_cpu" '{ printf "%.3f/%.3f ", $1 - w, $2 - u }')
    times[net.$c]=$net
    printf '%s, wall s and CPU s, median [range]:\n' "$c"
    for m in net "${peers[@]}"; do
      label=${name[$m]:-${name[zymlan]}}
      printf '  %-30s %s  CPU %s   (%s)\n' "$label" "$(column_of 1 <<< "${times[$m.$c]}" | spread %.3f)" \
        "$(column_of 2 <<< "${times[$m.$c]}" | spread %.3f)" "${times[$m.$c]% }"
    done
    fastest= best=
    for m in "${peers[@]}"; do
      w=$(column_of 1 <<< "${times[$m.$c]}" | median)
      if [ -z "$best" ] || awk -v a="$w" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$w fastest=$m; fi
    done
    for m in "${peers[@]}"; do
      for k in 1 2; do
        ratios[$k]=$(paste -d' ' <(column_of "$k" <<< "$net") <(column_of "$k" <<< "${times[$m.$c]}") |
                     awk '$2 > 0 { print $1 / $2 }' | spread %.2f)
      done
      mark=; [ "$m" = "$fastest" ] && mark="  <- the fastest peer"
      printf '  COPY / %-28s %s  CPU %s%s\n' "${name[$m]}" "${ratios[1]}" "${ratios[2]}" "$mark"
    done
  done
  unset times
done
printf '\nservice resident set: %s kB now, %s kB at most seen during a copy, %s kB at its peak (VmHWM)\n' \
  "$(status_kb VmRSS)" "$rss_max" "$(status_kb VmHWM)"
