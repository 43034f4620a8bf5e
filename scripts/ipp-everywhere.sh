#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs CUPS's ipp-everywhere.test (cups-ipp-utils) against quivan-printer-app:
# a private server in a temporary directory on a free loopback port, one
# printer per family on a file:// device there, a text file for the tests
# that print. Prints each test's result; the server is stopped by its pid.
#   sh scripts/ipp-everywhere.sh [BUILD_DIR]
set -eu
build=${1:-build}
app=$(cd "$build" && pwd)/quivan-printer-app
tests=/usr/share/cups/ipptool
work=$(mktemp -d)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export SNAP_COMMON="$work" TMPDIR="$work" XDG_CONFIG_HOME="$work" HOME="$work"
mkdir "$work/dev"
"$app" server -o server-port="$port" -o listen-hostname=127.0.0.1 -o log-file="$work/log" \
  -o file-device-dir="$work/dev" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
tries=0
until "$app" status >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -lt 50 ] || { echo "the server did not start" >&2; exit 1; }
  sleep 0.2
done
printf 'A page of text from ipptool.\n\tIndented by a tab.\n' >"$work/text.txt"
status=0
for p in epson ibm hp; do
  timeout 60 "$app" add -d "$p" -m "quivan_$p" -v "file://$work/dev"
  echo "== quivan_$p"
  # -I: go on after a failure; the files of the raster and PDF tests are not
  # shipped, so ipptool stops where it needs them.
  (cd "$tests" && timeout 280 ipptool -I -t -T 30 -f "$work/text.txt" \
    "ipp://127.0.0.1:$port/ipp/print/$p" ipp-everywhere.test) 2>&1 |
    grep -E '^"|\[(PASS|FAIL|SKIP)\]|EXPECTED|cannot be read' || true
done
exit $status
