#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The printer application's CPU time for LaserJet page images: a private
# server (state, spool and file:// device in a scratch directory, loopback
# only, no device discovery: run it inside `unshare -n`) prints JOBS PWG
# jobs and JOBS PNG jobs of bench/raster/run.sh's inputs, one at a time, and
# the server's user and system time (/proc/PID/stat) is read before and
# after each kind.
#   unshare -n sh -c 'ip link set lo up && sh bench/raster/in-app.sh APP [JOBS]'
# APP is a quivan-printer-app; the inputs must have been made by run.sh
# (QV_BENCH_DIR, default /tmp/quivan-bench).
set -eu
app=$1
jobs=${2:-10}
in=${QV_BENCH_DIR:-/tmp/quivan-bench}/raster/in
[ -f "$in/gray.pwg" ] && [ -f "$in/picture.png" ] || { echo "in-app: run bench/raster/run.sh first" >&2; exit 1; }
dir=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
e="env -i PATH=/usr/bin:/bin SNAP_COMMON=$dir TMPDIR=$dir XDG_CONFIG_HOME=$dir HOME=$dir TZ=UTC"
$e "$app" server -o server-port="$port" -o listen-hostname=127.0.0.1 -o log-level=info \
  -o file-device-dir="$dir" -o log-file="$dir/server.log" >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q "Listening for connections on '127.0.0.1:$port'" "$dir/server.log" 2>/dev/null && break
  sleep 0.1
done
$e "$app" add -d lj -m quivan_hp -v "file://$dir/out.pcl" >/dev/null
ticks() { awk '{ print $14 + $15 }' "/proc/$server/stat"; }
print_all() {  # FILE FORMAT
  before=$(ticks)
  for _ in $(seq "$jobs"); do
    id=$($e "$app" submit -d lj -o document-format="$2" "$1" | sed 's/.*-//')
    [ -n "$id" ] || exit 1
    until $e "$app" jobs -d lj | grep -Eq "^$id +(completed|aborted|canceled)"; do sleep 0.02; done
  done
  echo $(( $(ticks) - before ))
}
hz=$(getconf CLK_TCK)
pwg=$(print_all "$in/gray.pwg" image/pwg-raster)
png=$(print_all "$in/picture.png" image/png)
python3 -c "
import sys
hz, jobs, pwg, png = map(int, sys.argv[1:])
print('server CPU a job: 5 PWG pages %.0f ms (%.1f ms a page), a PNG page %.0f ms'
      % (1e3 * pwg / hz / jobs, 1e3 * pwg / hz / jobs / 5, 1e3 * png / hz / jobs))
" "$hz" "$jobs" "$pwg" "$png"
