#!/usr/bin/env bash
# A simulated board on lines 00 to 99 against one ZYMLAN: each line writes a
# request as a board does (a temporary renamed into place), waits for its
# answer and checks it, then writes the next. In rounds: the statistics are
# reset, every line sends its share of COPY, DOS, EXAM and bad requests,
# then a STATS answer must hold exactly the copies the lines saw succeed.
# Checked: every answer's text, every copy's SHA-256 digest against its
# origin, every request carried out once (its note or text once in the
# log), nothing stray left; the service's memory and open files are
# sampled throughout.
#   bench/soak.sh [requests] [build dir]
# The service is build/zymlan_no_wait, ZYMLAN without its second of waiting
# before it reads a request (else 5,000 requests take 90 minutes); set
# SOAK_SERVICE=build/zymlan for the program itself. Exit code 0 when
# nothing was lost, repeated or wrong.
set -euo pipefail
requests=${1:-5000}
build=$(cd "${2:-$(dirname "$0")/../build}" && pwd)
service=${SOAK_SERVICE:-$build/zymlan_no_wait}
[ -x "$service" ] || { echo "no $service: build first" >&2; exit 1; }
service=$(cd "$(dirname "$service")" && pwd)/$(basename "$service")
command -v zip >/dev/null || { echo "zip is needed (scripts/setup.sh installs it)" >&2; exit 1; }
lines=100
rounds=$(( requests >= 1000 ? 10 : 2 ))
# At least `requests` in all: each round a RESET and a STATS besides.
per_line=$(( (requests - rounds * 2 + rounds * lines - 1) / (rounds * lines) ))
(( per_line >= 1 )) || per_line=1

work=$(mktemp -d /tmp/zymlan-soak-XXXXXX)
service_pid=
sampler_pid=
cleanup() {
  [ -n "$sampler_pid" ] && kill "$sampler_pid" 2>/dev/null || true
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${SOAK_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

req=$work/req
d=$work/d
mkdir -p "$req" "$d/SRC" "$d/STAGE" "$d/ZIPS" "$work/state" "$work/results"
for ((n = 0; n < lines; n++)); do mkdir -p "$d/STAGE/$(printf '%02d' "$n")"; done
# Origins of every size from empty to just under 64 KiB, and a few of
# several copy blocks; the bytes of a round stay below 2^24, where the
# statistics' counters are exact.
for ((i = 0; i < 40; i++)); do
  size=$(( (i * 7919) % 65000 ))
  (( i % 13 == 0 )) && size=$(( 140000 + i ))
  head -c "$size" /dev/urandom > "$d/SRC/F$i.DAT"
done
printf 'line one\r\nline two\r\n' > "$d/SRC/NOTE.TXT"
(cd "$d/SRC" && zip -q "$d/ZIPS/A.ZIP" NOTE.TXT F1.DAT)
printf 'exam zip unzip -l\r\n' > "$work/state/Zymlan.Cfg"

(cd "$work/state" && DOS_DRIVE_R=$req DOS_DRIVE_D=$d exec "$service" 'R:\' ZYMLAN.LOG /V /T1 \
  > "$work/service.out" 2> "$work/service.err" < /dev/null) &
service_pid=$!
for ((i = 0; i < 200; i++)); do
  grep -q 'Waiting for files' "$work/service.out" 2>/dev/null && break
  sleep 0.05
done
grep -q 'Waiting for files' "$work/service.out" || { echo "the service did not start" >&2; cat "$work/service.err" >&2; exit 1; }

# Memory (VmRSS, KiB) and open descriptors, once a second.
(
  while kill -0 "$service_pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$service_pid/status" 2>/dev/null || true)
    fds=$(ls "/proc/$service_pid/fd" 2>/dev/null | wc -l)
    [ -n "$rss" ] && echo "$rss $fds" >> "$work/samples"
    sleep 1
  done
) &
sampler_pid=$!

# One request of line $1 with the text $2; waits for its answer (or, with
# $3 = none, for the acknowledgement alone) and prints it to stdout. With
# $4 = slow the request is created empty and written 50 ms later, as a
# board on a share writes it. Returns 1 when nothing came within five
# minutes (the program itself takes a second a request, and the lines
# wait their turn).
ask() {
  local nn=$1 text=$2 want=${3:-answer} how=${4:-whole} i
  if [ "$how" = slow ]; then
    : > "$req/LAN$nn.REQ"
    sleep 0.05
    printf '%s' "$text" > "$req/LAN$nn.REQ"
  else
    printf '%s' "$text" > "$req/LAN$nn.TMP"
    mv "$req/LAN$nn.TMP" "$req/LAN$nn.REQ"
  fi
  for ((i = 0; i < 6000; i++)); do
    if [ "$want" = none ]; then
      if [ -e "$req/LAN$nn.ACK" ] && [ ! -e "$req/LAN$nn.REQ" ]; then
        rm -f "$req/LAN$nn.ACK"
        return 0
      fi
    elif [ -e "$req/LAN$nn.RSP" ]; then
      cat "$req/LAN$nn.RSP"
      rm -f "$req/LAN$nn.RSP" "$req/LAN$nn.ACK"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# Line $1 sends $2 requests in round $3; its tallies go to results/.
board_line() {
  local nn=$1 count=$2 round=$3 k kind answer want out origin size
  local sent=0 checked=0 lost=0 wrong=0 copies=0 bytes=0 digests=0
  out=$work/results/$round-$nn
  for ((k = 0; k < count; k++)); do
    local note="soak-$round-$nn-$k"
    kind=$(( (RANDOM + k) % 10 ))
    answer=
    sent=$((sent + 1))
    case $kind in
      0|1|2|3)  # a copy that works
        origin=F$(( RANDOM % 40 ))
        if ! answer=$(ask "$nn" "COPY D:\\SRC\\$origin.DAT D:\\STAGE\\$nn\\$origin.DAT"$'\r\n\r\n'"$note"$'\r\n'); then
          lost=$((lost + 1)); continue
        fi
        if [ "$answer" = "ZYMLAN: Copy successful." ] &&
           [ "$(sha256sum < "$d/SRC/$origin.DAT")" = "$(sha256sum < "$d/STAGE/$nn/$origin.DAT")" ]; then
          copies=$((copies + 1)); digests=$((digests + 1))
          bytes=$((bytes + $(stat -c %s "$d/SRC/$origin.DAT")))
        else
          wrong=$((wrong + 1)); echo "$note: copy: $answer" >> "$out.wrong"
        fi ;;
      4)  # a copy of an origin that is not there
        if ! answer=$(ask "$nn" "COPY D:\\SRC\\NONE$k.DAT D:\\STAGE\\$nn\\NONE.DAT"$'\r\n\r\n'"$note"$'\r\n'); then
          lost=$((lost + 1)); continue
        fi
        [ "$answer" = $'ZYMLAN: No such file or directory\r' ] || { wrong=$((wrong + 1)); echo "$note: missing: $answer" >> "$out.wrong"; } ;;
      5)  # DOS: an answer that names the request
        if ! answer=$(ask "$nn" "DOS ECHO $note"$'\r\n\r\n'"dos"$'\r\n'); then lost=$((lost + 1)); continue; fi
        # ECHO keeps the blank before the redirection, as DOS does.
        [ "$answer" = "$note "$'\r' ] || { wrong=$((wrong + 1)); echo "$note: echo: $answer" >> "$out.wrong"; } ;;
      6)  # DOS: a file's text, the request written in two steps
        if ! answer=$(ask "$nn" "DOS TYPE D:\\SRC\\NOTE.TXT"$'\r\n\r\n'"$note"$'\r\n' answer slow); then
          lost=$((lost + 1)); continue
        fi
        [ "$answer" = $'line one\r\nline two\r' ] || { wrong=$((wrong + 1)); echo "$note: type: $answer" >> "$out.wrong"; } ;;
      7)  # EXAM: the listing, with the archive's DOS name and no host path
        if ! answer=$(ask "$nn" "EXAM D:\\ZIPS\\A.ZIP"$'\r\n\r\n'"$note"$'\r\n'); then lost=$((lost + 1)); continue; fi
        if [[ "$answer" != *"Archive:  D:\\ZIPS\\A.ZIP"* || "$answer" != *"NOTE.TXT"* || "$answer" == *"$work"* ]]; then
          wrong=$((wrong + 1)); echo "$note: exam: $answer" >> "$out.wrong"
        fi ;;
      8)  # a function word that matches nothing, or a COPY without its
          # destination: taken, not answered
        local bad="FROBNICATE D:\\SRC"
        (( RANDOM % 2 )) && bad="COPY D:\\SRC\\F1.DAT"
        if ! ask "$nn" "$bad"$'\r\n\r\n'"$note"$'\r\n' none; then lost=$((lost + 1)); continue; fi ;;
      9)  # a DOS command that cannot run, answered all the same
        if ! answer=$(ask "$nn" "DOS NOSUCHPROGRAM x"$'\r\n\r\n'"$note"$'\r\n'); then lost=$((lost + 1)); continue; fi
        # The interpreter's "Bad command" goes to its standard error: no file.
        [ "$answer" = "" ] || [[ "$answer" == "ZYMLAN dos: "* ]] || { wrong=$((wrong + 1)); echo "$note: bad: $answer" >> "$out.wrong"; } ;;
    esac
    checked=$((checked + 1))
  done
  echo "$sent $checked $lost $wrong $copies $bytes $digests" > "$out"
}

# The **** row of a STATS answer: files and bytes.
totals_of() { awk '/^\*\*\*\*/ {print $2, $3}' | tr -d '\r'; }

start=$(date +%s)
stats_checks=0 stats_wrong=0 total_sent=0
for ((round = 1; round <= rounds; round++)); do
  reset=$(ask 00 $'RESET\r\n\r\nsoak\r\n') || reset=lost
  [ "$reset" = "ZYMLAN statistics: reset complete." ] || { stats_wrong=$((stats_wrong + 1)); echo "round $round: reset: $reset"; }
  board=()
  for ((n = 0; n < lines; n++)); do
    board_line "$(printf '%02d' "$n")" "$per_line" "$round" &
    board+=($!)
  done
  wait "${board[@]}"
  expected=$(cat "$work"/results/"$round"-[0-9][0-9] | awk '{f += $5; b += $6} END {print f, b}')
  got=$(ask 00 $'STATS\r\n\r\nsoak\r\n' | totals_of) || got=lost
  stats_checks=$((stats_checks + 1))
  [ "$got" = "$expected" ] || { stats_wrong=$((stats_wrong + 1)); echo "round $round: STATS totals $got, the copies made $expected"; }
done
elapsed=$(( $(date +%s) - start ))

kill -TERM "$service_pid"
status=0
wait "$service_pid" || status=$?
service_pid=
kill "$sampler_pid" 2>/dev/null || true
wait "$sampler_pid" 2>/dev/null || true
sampler_pid=

read -r sent checked lost wrong copies bytes digests < <(cat "$work"/results/*-[0-9][0-9] |
  awk '{s += $1; c += $2; l += $3; w += $4; f += $5; b += $6; d += $7} END {print s, c, l, w, f, b, d}')
sent=$((sent + 2 * rounds)); checked=$((checked + 2 * rounds - stats_wrong))
# Carried out once: each copy's note once in the log, each ECHO's once.
log=$work/state/ZYMLAN.LOG
repeated=$(grep -aoE 'soak-[0-9]+-[0-9]+-[0-9]+' "$log" | sort | uniq -d | wc -l)
stray=$(ls "$req" | grep -vE '^(ZYMLAN\.LCK|ZYMLAN[0-9]{2}\.BSY)$' | wc -l || true)
cat "$work"/results/*.wrong 2>/dev/null | head -20 || true
read -r rss_min rss_max fd_min fd_max < <(awk 'NR == 1 {a = $1; b = $1; c = $2; e = $2}
  {if ($1 < a) a = $1; if ($1 > b) b = $1; if ($2 < c) c = $2; if ($2 > e) e = $2}
  END {print a + 0, b + 0, c + 0, e + 0}' "$work/samples")
grep -q ' Shutdown ZYMLAN v1.00' "$log" || { echo "no shutdown line in the log"; status=1; }

printf 'soak: %d requests on %d lines in %d rounds, %d s (%s)\n' "$sent" "$lines" "$rounds" "$elapsed" "$(basename "$service")"
printf '  answers checked %d, lost %d, repeated %d, wrong %d, left in the request directory %d\n' \
  "$checked" "$lost" "$repeated" "$((wrong + stats_wrong))" "$stray"
printf '  copies %d (%d bytes), SHA-256 digests equal %d; STATS totals checked %d times\n' \
  "$copies" "$bytes" "$digests" "$stats_checks"
awk -v a="$rss_min" -v b="$rss_max" -v c="$fd_min" -v e="$fd_max" -v s="$status" \
  'BEGIN {printf "  memory %.1f to %.1f MB, open files %d to %d; exit code %d\n", a / 1024, b / 1024, c, e, s}'
(( lost == 0 && repeated == 0 && wrong == 0 && stats_wrong == 0 && stray == 0 && status == 0 ))
