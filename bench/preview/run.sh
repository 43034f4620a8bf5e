#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Times quivan-preview on 1000-page spool files on one core; the target is
# under 5 seconds for each. The spool files come from the built formatter:
# 74,999 lines of 86 characters make 1000 pages of 75 lines.
#   bench/preview/run.sh [BUILD_DIR]     (default: build)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
preview=$build/quivan-preview
formatter=$build/quivan
target=5
for program in "$preview" "$formatter"; do
  [ -x "$program" ] || { echo "run.sh: $program is not built" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN { for (i = 1; i < 75000; i++)
  printf "%06d The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs.\n", i }' \
  >"$work/text.txt"

status=0
for printer in EPSON PROPRINTER HP; do
  mkdir "$work/$printer"
  (cd "$work/$printer" && env -i PATH=/usr/bin:/bin TZ=UTC SOURCE_DATE_EPOCH=1766420465 \
    QV_PRINTER=$printer QV_SPOOL=./ QV_DPRINT=/bin/true "$formatter" ../text.txt >/dev/null)
  spool=$(ls "$work/$printer"/*.SPL)
  best=""
  for run in 1 2 3 4 5; do
    start=$(date +%s.%N)
    taskset -c 0 "$preview" -o "$work/$printer.pdf" "$spool" 2>/dev/null
    end=$(date +%s.%N)
    best=$(echo "$start $end ${best:-1e9}" | awk '{ t = $2 - $1; print (t < $3 ? t : $3) }')
  done
  sheets=$(pdfinfo "$work/$printer.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
  verdict=$(echo "$best $target" | awk '{ print ($1 < $2 ? "ok" : "TOO SLOW") }')
  printf '%-10s %s bytes, %s sheets: best of 5 %.2f s on one core (target %d s) %s\n' \
    "$printer" "$(wc -c <"$spool")" "${sheets:-?}" "$best" "$target" "$verdict"
  [ "$verdict" = ok ] || status=1
done
exit $status
