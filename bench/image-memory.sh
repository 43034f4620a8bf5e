#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The printer application's memory while it prints images that declare
# 16384 x 16384 pixels (a 1 MB PNG of transparent RGBA): the server's peak
# resident size above its size before, for one such job and for three at
# once on three printers (a printer prints one job at a time), each round's
# peak counted from its start (clear_refs). An image is decoded a row at a
# time and reduced to its page's dots, so that a job takes under 64 MB
# whatever its image declares, and three at once under 256 MB.
#   sh bench/image-memory.sh [build/quivan-printer-app]
set -e
app=$(realpath "${1:-build/quivan-printer-app}")
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
python3 - "$work/huge.png" <<'PY'
import struct, sys, zlib
side = 16384
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
z = zlib.compressobj(9)
row = b"\0" * (1 + 4 * side)
data = b"".join(z.compress(row) for _ in range(side)) + z.flush()
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)))
    f.write(chunk(b"IDAT", data) + chunk(b"IEND", b""))
PY
export SNAP_COMMON="$work" TMPDIR="$work" XDG_CONFIG_HOME="$work" HOME="$work"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$app" server -o server-port="$port" -o listen-hostname=127.0.0.1 -o file-device-dir="$work" \
  -o log-file="$work/server.log" >"$work/server.out" 2>&1 &
pid=$!
for i in $(seq 100); do "$app" status >/dev/null 2>&1 && break; sleep 0.1; done
# Three printers, one of each family, since a printer prints one job at a time.
printers="laserjet:quivan_hp lx300:quivan_epson proprinter:quivan_ibm"
for p in $printers; do
  mkdir "$work/${p%%:*}"
  "$app" add -d "${p%%:*}" -m "${p#*:}" -v "file://$work/${p%%:*}" >/dev/null
done
kib() { awk -v field="$1:" '$1 == field { print $2 }' "/proc/$pid/status"; }
for n in 1 3; do
  echo 5 >"/proc/$pid/clear_refs"  # the peak counts from now
  before=$(kib VmRSS)
  start=$(date +%s.%N)
  senders=
  for p in $(echo $printers | cut -d' ' -f1-"$n"); do
    "$app" submit -d "${p%%:*}" -t "round$n" -o document-format=image/png "$work/huge.png" \
      >/dev/null &
    senders="$senders $!"
  done
  for s in $senders; do wait "$s"; done
  for p in $printers; do
    while "$app" jobs -d "${p%%:*}" | grep -Eq "pending|processing|held"; do sleep 0.2; done
  done
  end=$(date +%s.%N)
  peak=$(kib VmHWM)
  echo "$n at once: peak $(( (peak - before) / 1024 )) MB above the $(( before / 1024 )) MB before, $(awk "BEGIN { printf \"%.1f\", $end - $start }") s"
done
completed=0
for p in $printers; do
  completed=$((completed + $("$app" jobs -d "${p%%:*}" | grep -c completed)))
done
echo "jobs completed: $completed of 4"
