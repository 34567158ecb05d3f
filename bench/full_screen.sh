#!/usr/bin/env bash
# The full screen's cost, on an 80x25 tmux pane of its own:
# 1. the COPY of bench/copy_vs_dd.sh (a 1 GiB file) with ZYMLAN in
#    full-screen mode against console mode (/V) on the same pane, in
#    alternating order over several rounds, from the request appearing to
#    its answer, less the fixed cost of a request (a COPY of an empty file
#    in the same mode); the ratio of the medians;
# 2. the bytes sent to the terminal per idle poll of the full screen
#    (/T1, one poll a second), recorded with tmux pipe-pane.
#   bench/full_screen.sh [rounds] [MiB] [idle seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/zymlan
[ -x "$bin" ] || { echo "build first: scripts/setup.sh" >&2; exit 1; }
command -v tmux > /dev/null || { echo "tmux is needed: scripts/setup.sh installs it" >&2; exit 1; }
rounds=${1:-5}
mib=${2:-1024}
idle=${3:-20}
dir=$(mktemp -d "${TMPDIR:-/tmp}/zymbench-XXXXXX")
sock=zymbench-$$
tm() { tmux -L "$sock" "$@"; }
cleanup() {
  tm kill-server 2> /dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir "$dir/req" "$dir/out"
head -c "$((mib << 20))" /dev/urandom > "$dir/src.zip"
: > "$dir/empty.zip"
sync

tm -f /dev/null new-session -d -x 80 -y 25 -c "$dir" 'sleep 100000'
tm set-option -g window-size manual
tm set-option -g remain-on-exit on

pane_dead() { [ "$(tm display-message -p '#{pane_dead}')" = 1 ]; }
start() {  # options: the service on the pane, waiting for requests
  tm respawn-pane -k -c "$dir" -e "DOS_DRIVE_R=$dir/req" -e "DOS_DRIVE_W=$dir" "$bin 'R:\\' $*"
  until tm capture-pane -p | grep -q "Waiting for files"; do sleep 0.05; done
}
stop() {
  tm send-keys F3
  until pane_dead; do sleep 0.05; done
}
now() { date +%s.%N; }
copy() {  # origin: one timed COPY request, waiting for its answer
  local start end
  start=$(now)
  printf 'COPY W:\\%s W:\\OUT\\DEST.ZIP\r\n\r\nbench\r\n' "$1" > "$dir/req/LAN01.TMP"
  mv "$dir/req/LAN01.TMP" "$dir/req/LAN01.REQ"
  until [ -e "$dir/req/LAN01.RSP" ]; do sleep 0.002; done
  end=$(now)
  grep -q "Copy successful" "$dir/req/LAN01.RSP" || { echo "COPY failed: $(cat "$dir/req/LAN01.RSP")" >&2; exit 1; }
  cmp -s "$dir/$1" "$dir/out/DEST.ZIP" || { echo "copy differs" >&2; exit 1; }
  rm -f "$dir/req/LAN01.RSP" "$dir/req/LAN01.ACK" "$dir/out/DEST.ZIP"
  sync
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
run() {  # mode: the service started, one copy, the service stopped
  case $1 in
    full) start /T0 && copy src.zip ;;
    console) start /T0 /V && copy src.zip ;;
    full_empty) start /T0 && copy empty.zip ;;
    console_empty) start /T0 /V && copy empty.zip ;;
  esac
  stop
}

modes=(full console full_empty console_empty)
declare -A times
run full > /dev/null  # warm-up: the source in the page cache
for ((r = 0; r < rounds; r++)); do
  for ((i = 0; i < ${#modes[@]}; i++)); do
    m=${modes[$(((i + r) % ${#modes[@]}))]}
    times[$m]+="$(run "$m") "
  done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A med
for m in "${modes[@]}"; do
  med[$m]=$(median <<< "${times[$m]}")
  printf '%-14s %8.3f s   (%s)\n' "$m" "${med[$m]}" "${times[$m]% }"
done
awk -v f="${med[full]}" -v c="${med[console]}" -v fe="${med[full_empty]}" -v ce="${med[console_empty]}" \
    -v mib="$mib" -v rounds="$rounds" 'BEGIN {
  printf "%d MiB COPY, %d rounds, medians less the request overhead (COPY of an empty file)\n", mib, rounds
  printf "full screen %.3f s, console %.3f s\n", f - fe, c - ce
  printf "ratio full screen / console (/V): %.3f   (with the overhead: %.3f)\n", (f - fe) / (c - ce), f / c }'

# Idle: one poll a second; what the terminal receives over `idle` seconds
# once the start-up screen is out.
start /T1
sleep 2
: > "$dir/idle.out"
tm pipe-pane -o "cat >> '$dir/idle.out'"
sleep "$idle"
tm pipe-pane
bytes=$(wc -c < "$dir/idle.out")
stop
awk -v b="$bytes" -v s="$idle" 'BEGIN {
  printf "idle: %d bytes to the terminal in %d polls: %.1f bytes per poll\n", b, s, b / s }'
echo "one poll's bytes (cat -v): $(head -c 60 "$dir/idle.out" | cat -v | head -1)"
