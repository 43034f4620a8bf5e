#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The preview of a 1 GB spool file: its time and peak resident size, which
# must stay under 100 MB however long the stream is. The spool file is the
# built formatter's 1000-page Epson file (as in run.sh) repeated until it
# passes 1 GB; it is made in a scratch directory in BUILD_DIR and removed
# afterwards.
#   bench/preview/big.sh [BUILD_DIR] [PRINTER]   (default: build EPSON)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
printer=${2:-EPSON}
preview=$build/quivan-preview
formatter=$build/quivan
limit_kb=102400
for program in "$preview" "$formatter" /usr/bin/time; do
  [ -x "$program" ] || { echo "big.sh: $program is not there" >&2; exit 2; }
done
work=$(mktemp -d "$build/preview-big.XXXXXX")  # beside the build, away from /tmp cleaners
trap 'rm -rf "$work"' EXIT

awk 'BEGIN { for (i = 1; i < 75000; i++)
  printf "%06d The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs.\n", i }' \
  >"$work/text.txt"
mkdir "$work/spool"
(cd "$work/spool" && env -i PATH=/usr/bin:/bin TZ=UTC SOURCE_DATE_EPOCH=1766420465 \
  QV_PRINTER=$printer QV_SPOOL=./ QV_DPRINT=/bin/true "$formatter" ../text.txt >/dev/null)
one=$(ls "$work/spool"/*.SPL)
size=$(wc -c <"$one")
copies=$(( (1000000000 + size - 1) / size ))
i=0
while [ $i -lt $copies ]; do cat "$one"; i=$((i + 1)); done >"$work/big.SPL"
rm "$one"

/usr/bin/time -v taskset -c 0 "$preview" -o "$work/big.pdf" "$work/big.SPL" \
  2>"$work/stderr" || { tail -5 "$work/stderr" >&2; exit 1; }
seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0
  for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/stderr")
peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/stderr")
shown=$(grep -c 'sheets more than' "$work/stderr" || true)
sheets=$(pdfinfo "$work/big.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
verdict=$( [ "$peak" -lt $limit_kb ] && echo ok || echo "TOO BIG")
printf '%s: %s bytes (%s copies of %s), %s sheets in the PDF (%s bytes)\n' "$printer" \
  "$(wc -c <"$work/big.SPL")" "$copies" "$size" "${sheets:-?}" "$(wc -c <"$work/big.pdf")"
[ "$shown" -eq 0 ] || grep 'sheets more than' "$work/stderr" | sed 's/^/  /'
printf 'time %s s on one core, peak resident size %s KiB (limit %s KiB) %s\n' "$seconds" "$peak" \
  "$limit_kb" "$verdict"
[ "$verdict" = ok ]
