#!/usr/bin/env bash
# Set-up as scripts/setup.sh, then ZYMLAN on a demo request directory made
# afresh in demo/run/, seeded with one request of each kind.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

run=demo/run
rm -rf "$run"
mkdir -p "$run/req" "$run/dl" "$run/bbs"
cp demo/requests/*.REQ "$run/req/"
cp demo/Zymlan.Cfg "$run/"
head -c 300000 /dev/urandom > "$run/bbs/FILE.BIN"
(cd "$run/bbs" && zip -q DEMO.ZIP FILE.BIN 2>/dev/null || true)

cat <<MSG
Demo request directory: $run/req (drive R:), downloads: $run/dl (drive D:),
board files: $run/bbs (drive B:). Requests waiting: $(cd "$run/req" && echo *.REQ)
Drop more requests into $run/req (see demo/requests/); demo/EXIT.REQ copied
there as LAN09.REQ ends the service with errorlevel 9; F3 or Ctrl-C ends it too.
MSG
cd "$run"
export DOS_DRIVE_R="$PWD/req" DOS_DRIVE_D="$PWD/dl" DOS_DRIVE_B="$PWD/bbs"
exec ../../build/zymlan 'R:\' 'R:\ZYMLAN.LOG' /T1 "$@"
