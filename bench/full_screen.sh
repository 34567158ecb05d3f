#!/usr/bin/env bash
# The full screen's cost, on an 80x25 tmux pane of its own:
# 1. the COPY of bench/copy_vs_dd.sh (a 1 GiB file) with ZYMLAN in
#    full-screen mode against console mode (/V) on the same pane, in
#    alternating order over several rounds, from the request appearing to
#    its answer, less the fixed cost of a request (a COPY of an empty file
#    in the same mode); the ratio of the medians, of the wall time, of the
#    service's CPU time (user and system) over the same span, and of its user
#    CPU time alone (the screen's work is in user space; the system time is
#    the kernel's copying and write-back, which varies with the machine's
#    load);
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
  tm respawn-pane -k -c "$dir" -e "DOS_DRIVE_R=$dir/req" -e "DOS_DRIVE_W=$dir" "exec $bin 'R:\\' $*"
  until tm capture-pane -p | grep -q "Waiting for files"; do sleep 0.05; done
  pid=$(tm display-message -p '#{pane_pid}')
}
tick=$(getconf CLK_TCK)
cpu() { awk -v t="$tick" '{ printf "%.2f %.2f\n", ($14 + $15) / t, $14 / t }' "/proc/$pid/stat"; }
stop() {
  tm send-keys F3
  until pane_dead; do sleep 0.05; done
}
now() { date +%s.%N; }
copy() {  # origin: one timed COPY request, waiting for its answer; "wall cpu user"
  local start end cpu_start cpu_end user_start user_end
  read -r cpu_start user_start <<< "$(cpu)"
  start=$(now)
  printf 'COPY W:\\%s W:\\OUT\\DEST.ZIP\r\n\r\nbench\r\n' "$1" > "$dir/req/LAN01.TMP"
  mv "$dir/req/LAN01.TMP" "$dir/req/LAN01.REQ"
  until [ -e "$dir/req/LAN01.RSP" ]; do sleep 0.002; done
  end=$(now)
  read -r cpu_end user_end <<< "$(cpu)"
  grep -q "Copy successful" "$dir/req/LAN01.RSP" || { echo "COPY failed: $(cat "$dir/req/LAN01.RSP")" >&2; exit 1; }
  cmp -s "$dir/$1" "$dir/out/DEST.ZIP" || { echo "copy differs" >&2; exit 1; }
  rm -f "$dir/req/LAN01.RSP" "$dir/req/LAN01.ACK" "$dir/out/DEST.ZIP"
  sync
  awk -v a="$start" -v b="$end" -v c="$cpu_start" -v d="$cpu_end" -v e="$user_start" -v f="$user_end" \
    'BEGIN { printf "%.3f %.2f %.2f\n", b - a, d - c, f - e }'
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
declare -A times cpus users
run full > /dev/null  # warm-up: the source in the page cache
for ((r = 0; r < rounds; r++)); do
  for ((i = 0; i < ${#modes[@]}; i++)); do
    m=${modes[$(((i + r) % ${#modes[@]}))]}
    read -r wall used user <<< "$(run "$m")"
    times[$m]+="$wall "
    cpus[$m]+="$used "
    users[$m]+="$user "
  done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A med cmed umed
for m in "${modes[@]}"; do
  med[$m]=$(median <<< "${times[$m]}")
  cmed[$m]=$(median <<< "${cpus[$m]}")
  umed[$m]=$(median <<< "${users[$m]}")
  printf '%-14s wall %7.3f s (%s)\n%-14s cpu  %7.2f s (%s)\n%-14s user %7.2f s (%s)\n' \
    "$m" "${med[$m]}" "${times[$m]% }" "" "${cmed[$m]}" "${cpus[$m]% }" "" "${umed[$m]}" "${users[$m]% }"
done
awk -v f="${med[full]}" -v c="${med[console]}" -v fe="${med[full_empty]}" -v ce="${med[console_empty]}" \
    -v cf="${cmed[full]}" -v cc="${cmed[console]}" -v cfe="${cmed[full_empty]}" -v cce="${cmed[console_empty]}" \
    -v uf="${umed[full]}" -v uc="${umed[console]}" -v ufe="${umed[full_empty]}" -v uce="${umed[console_empty]}" \
    -v mib="$mib" -v rounds="$rounds" 'BEGIN {
  printf "%d MiB COPY, %d rounds, medians less the request overhead (COPY of an empty file)\n", mib, rounds
  printf "wall: full screen %.3f s, console %.3f s   ratio full screen / console (/V): %.3f\n", f - fe, c - ce, (f - fe) / (c - ce)
  printf "cpu:  full screen %.2f s, console %.2f s   ratio full screen / console (/V): %.3f\n", cf - cfe, cc - cce, (cf - cfe) / (cc - cce)
  printf "user: full screen %.2f s, console %.2f s\n", uf - ufe, uc - uce }'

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
