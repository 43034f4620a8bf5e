#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs CUPS's ipp-everywhere.test (cups-ipp-utils) against quivan-printer-app:
# a private server in a temporary directory on a free loopback port, one
# printer per family on a file:// device there, a text file for the tests
# that print. Prints each test's result and, for each family, the count of
# its raster jobs passed, failed and skipped; the server is stopped by its
# pid. Exits 1 when a raster job fails or a family runs none, 77 when
# ipptool is not installed.
#
# ipptool reads every file a suite names before it runs it, and Debian
# ships none of the sample documents; the suites run from a copy of their
# folder, with the PWG rasters made by quivan-ipp-samples (the known
# picture in 8-bit gray, at 150 and 300 dpi, the square resolutions the
# printers advertise, on the sizes the names give; three pages for a
# "document"), the two JPEGs likewise, and an empty file for every other
# (other resolutions and pixel types, PDF, PostScript), whose tests
# ipptool skips by what the printer advertises.
#   sh scripts/ipp-everywhere.sh [BUILD_DIR]
set -eu
build=${1:-build}
app=$(cd "$build" && pwd)/quivan-printer-app
samples=$(cd "$build" && pwd)/tests/printer_app/quivan-ipp-samples
tests=/usr/share/cups/ipptool
command -v ipptool >/dev/null && [ -f "$tests/ipp-everywhere.test" ] || {
  echo "ipptool and its suites are not installed (Debian package cups-ipp-utils)" >&2
  exit 77
}
[ -x "$samples" ] || { echo "$samples is not built" >&2; exit 1; }
work=$(mktemp -d)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export SNAP_COMMON="$work" TMPDIR="$work" XDG_CONFIG_HOME="$work" HOME="$work"
mkdir "$work/dev"
"$app" server -o server-port="$port" -o listen-hostname=127.0.0.1 -o log-file="$work/log" \
  -o file-device-dir="$work/dev" -o device-discovery=local &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
tries=0
until "$app" status >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -lt 50 ] || { echo "the server did not start" >&2; exit 1; }
  sleep 0.2
done
printf 'A page of text from ipptool.\n\tIndented by a tab.\n' >"$work/text.txt"
suite="$work/suite"
mkdir "$suite"
cp "$tests"/*.test "$suite"/
for f in $(sed -n 's/^[[:space:]]*FILE[[:space:]]\{1,\}\([^$][^[:space:]]*\).*/\1/p' "$suite"/*.test |
  sort -u); do
  mkdir -p "$suite/$(dirname "$f")"
  case $f in
    pwg-raster-samples-150dpi/sgray-8/* | pwg-raster-samples-300dpi/sgray-8/*)
      dpi=${f#pwg-raster-samples-}
      dpi=${dpi%%dpi/*}
      case $(basename "$f") in
        *4x6*) media=na_index-4x6_4x6in ;;
        *-a4-*) media=iso_a4_210x297mm ;;
        *) media=na_letter_8.5x11in ;;
      esac
      case $(basename "$f") in
        document-*) pages=3 ;;
        *) pages=1 ;;
      esac
      "$samples" pwg "$suite/$f" "$media" "$dpi" "$pages"
      ;;
    *.jpg) "$samples" jpeg "$suite/$f" ;;
    *) : >"$suite/$f" ;;
  esac
done
status=0
for p in epson ibm hp; do
  timeout 60 "$app" add -d "$p" -m "quivan_$p" -v "file://$work/dev"
  echo "== quivan_$p"
  # -I: go on after a failure; the files of the raster and PDF tests are not
  # shipped, so ipptool stops where it needs them.
  (cd "$suite" && timeout 280 ipptool -I -t -T 30 -f "$work/text.txt" \
    "ipp://127.0.0.1:$port/ipp/print/$p" ipp-everywhere.test) >"$work/$p.out" 2>&1 || true
  grep -E '^"|\[(PASS|FAIL|SKIP)\]|EXPECTED|cannot be read' "$work/$p.out" || true
  raster() { grep -E "Print .* @ [0-9]+dpi.*\[$1\]" "$work/$p.out" | wc -l; }
  passed=$(raster PASS) failed=$(raster FAIL) skipped=$(raster SKIP)
  echo "== quivan_$p raster jobs: $passed passed, $failed failed, $skipped skipped"
  if [ "$failed" -gt 0 ] || [ "$passed" -eq 0 ]; then status=1; fi
  # Every job the suite sent ends printed (ipptool asks only that it be
  # taken); one that is cancelled is the suite's own Cancel-Job.
  tries=0
  while "$app" jobs -d "$p" | grep -Eq ' (pending|held|processing) '; do
    tries=$((tries + 1))
    [ "$tries" -lt 600 ] || break
    sleep 0.2
  done
  ended=$("$app" jobs -d "$p")
  completed=$(echo "$ended" | grep -c ' completed ' || true)
  echo "== quivan_$p jobs: $completed completed; not completed:"
  echo "$ended" | grep -Ev ' (completed|canceled) ' || true
  if echo "$ended" | grep -Eq ' (pending|held|processing|aborted|stopped) '; then status=1; fi
done
exit $status
