#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Times page images on the LaserJet and the preview's PDF of raster pages
# beside the programs they are judged against, in five rounds that take
# turns; prints the medians of CPU time (user and system) and their ratios.
# See bench/README.md, "Page images".
#
#   sh bench/raster/run.sh [--runs N] [--pin CPUS] [BUILD_DIR]
#
#   BUILD_DIR   a build made with -DQV_BUILD_BENCH=ON (default build-bench),
#               holding bench/raster/quivan_raster_page and quivan-preview
#   --runs N    timed runs of every command, over the five rounds (default 20)
#   --pin CPUS  run every timed command on these cores (taskset -c CPUS)
#
# BEFORE_RASTER and BEFORE_PREVIEW name an earlier build's
# quivan_raster_page and quivan-preview, timed in the same turns. GPCL6
# names GhostPCL's gpcl6 (default where /work/shared/tools/validators.sh
# builds it); without it the PDF half is left out. QV_BENCH_DIR is where the
# inputs and outputs go (default /tmp/quivan-bench). Needs hyperfine,
# python3, Ghostscript (gs), CUPS's rastertohp and ppdc (cups-filters or
# cups, cups-ppdc).
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
runs=20
pin=
build=$root/build-bench
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift ;;
    --pin) pin="taskset -c $2 "; shift ;;
    -*) echo "usage: sh bench/raster/run.sh [--runs N] [--pin CPUS] [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$(cd "$1" && pwd) ;;
  esac
  shift
done
tool=$build/bench/raster/quivan_raster_page
viewer=$build/quivan-preview
rastertohp=/usr/lib/cups/filter/rastertohp
gpcl6=${GPCL6:-${XDG_CACHE_HOME:-$HOME/.cache}/validators/ghostpdl/bin/gpcl6}
for program in "$tool" "$viewer" "$rastertohp"; do
  [ -x "$program" ] || { echo "raster bench: $program is missing" >&2; exit 1; }
done
for program in hyperfine python3 gs ppdc; do
  command -v $program >/dev/null || { echo "raster bench: $program is missing" >&2; exit 1; }
done
pdf=1
[ -x "$gpcl6" ] || { echo "raster bench: no gpcl6 at $gpcl6; the PDF half is left out" >&2; pdf=0; }

work=${QV_BENCH_DIR:-/tmp/quivan-bench}/raster
mkdir -p "$work/in" "$work/out" "$work/json"
in=$work/in
out=$work/out
rm -f "$work/json"/*

# The inputs: one photograph-like page (gradients, a pale sky across the
# top, grain, white margins) as PNG and as a PDF of its pixels; five pages
# of it as 8-bit gray PWG raster and, dithered by the same matrix, as 1-bit
# CUPS raster; ten LaserJet pages of it as the graphics print them and as
# uncompressed rows. The PPD is CUPS's sample LaserJet.
"$tool" make-picture "$in/picture.png" "$in/picture.pdf" 4
"$tool" make-pwg "$in/picture.png" 5 "$in/gray.pwg"
"$tool" make-dithered "$in/picture.png" 5 "$in/dithered.ras"
"$tool" make-pwg "$in/picture.png" 10 "$in/gray10.pwg"
"$tool" pwg "$in/gray10.pwg" "$in/photo.pcl" 2>/dev/null
"$tool" make-plain-pcl "$in/picture.png" 10 "$in/plain.pcl"
rm -f "$in/gray10.pwg"
ppdc -d "$in/ppd" /usr/share/cups/drv/sample.drv >/dev/null 2>&1
[ -f "$in/ppd/laserjet.ppd" ] || { echo "raster bench: ppdc made no laserjet.ppd" >&2; exit 1; }

per=$(( (runs + 4) / 5 ))
round() {  # NAME ROUND hyperfine-arguments...
  name=$1 n=$2
  shift 2
  hyperfine --style none --warmup 1 --runs "$per" --export-json "$work/json/$name-$n.json" "$@" \
    >/dev/null 2>"$work/json/$name-$n.log"
}

for n in 1 2 3 4 5; do
  set -- \
    -n "quivan PWG" "${pin}$tool pwg $in/gray.pwg $out/pwg.pcl" \
    -n "reading" "${pin}$tool read $in/gray.pwg" \
    -n "libcups reading" "${pin}$tool cups-read $in/gray.pwg" \
    -n "rastertohp" "${pin}env PPD=$in/ppd/laserjet.ppd $rastertohp 1 user title 1 '' $in/dithered.ras > $out/hp.pcl" \
    -n "quivan PNG" "${pin}$tool png $in/picture.png $out/png.pcl" \
    -n "gs ljet4" "${pin}gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ljet4 -r300 -sOutputFile=$out/gs.pcl $in/picture.pdf"
  if [ -n "${BEFORE_RASTER:-}" ]; then
    set -- "$@" \
      -n "before PWG" "${pin}$BEFORE_RASTER pwg $in/gray.pwg $out/pwg0.pcl" \
      -n "before PNG" "${pin}$BEFORE_RASTER png $in/picture.png $out/png0.pcl"
  fi
  round pages "$n" "$@"
  if [ $pdf = 1 ]; then
    set -- \
      -n "preview photo" "${pin}$viewer -o $out/photo.pdf $in/photo.pcl" \
      -n "gpcl6 photo" "${pin}$gpcl6 -dNOPAUSE -dBATCH -dQUIET -sDEVICE=pdfwrite -o $out/photo-gs.pdf $in/photo.pcl" \
      -n "preview plain" "${pin}$viewer -o $out/plain.pdf $in/plain.pcl" \
      -n "gpcl6 plain" "${pin}$gpcl6 -dNOPAUSE -dBATCH -dQUIET -sDEVICE=pdfwrite -o $out/plain-gs.pdf $in/plain.pcl"
    if [ -n "${BEFORE_PREVIEW:-}" ]; then
      set -- "$@" \
        -n "before photo" "${pin}$BEFORE_PREVIEW -o $out/photo0.pdf $in/photo.pcl" \
        -n "before plain" "${pin}$BEFORE_PREVIEW -o $out/plain0.pdf $in/plain.pcl"
    fi
    round pdf "$n" "$@"
  fi
done

# The graphics' own share of a PWG page, the rest being the reading.
"$tool" pwg "$in/gray.pwg" "$out/pwg.pcl" 2>"$work/graphics-pwg.txt"
"$tool" png "$in/picture.png" "$out/png.pcl" 2>"$work/graphics-png.txt"
[ -z "${BEFORE_RASTER:-}" ] ||
  "$BEFORE_RASTER" pwg "$in/gray.pwg" "$out/pwg0.pcl" 2>"$work/graphics-pwg0.txt"
if [ -n "${BEFORE_RASTER:-}" ]; then
  cmp -s "$out/pwg.pcl" "$out/pwg0.pcl" && cmp -s "$out/png.pcl" "$out/png0.pcl" ||
    { echo "raster bench: the LaserJet bytes differ from the earlier build's" >&2; exit 1; }
fi

python3 - "$work" "$pdf" <<'EOF'
import json, os, statistics, sys
work, pdf = sys.argv[1], sys.argv[2] == "1"

def cpu(name):
    """Median over the rounds of each command's mean CPU time (user + system), seconds."""
    by = {}
    for n in range(1, 6):
        for r in json.load(open(os.path.join(work, "json", "%s-%d.json" % (name, n))))["results"]:
            by.setdefault(r["command"], []).append(r["user"] + r["system"])
    return {k: statistics.median(v) for k, v in by.items()}

def ms(path):
    try:
        return float(open(path).read().split()[1])
    except (OSError, IndexError, ValueError):
        return None

m = cpu("pages")
print("LaserJet pages, CPU time (user + system), medians of five rounds")
print("  5 PWG pages (8-bit gray):  quivan %.1f ms, rastertohp from 1-bit %.1f ms: %.2f"
      % (1e3 * m["quivan PWG"], 1e3 * m["rastertohp"], m["quivan PWG"] / m["rastertohp"]))
g = ms(os.path.join(work, "graphics-pwg.txt"))
print("    of which the graphics %.1f ms (%.1f ms a page): graphics / rastertohp %.2f"
      % (g, g / 5, g / 1e3 / m["rastertohp"]))
print("    the PWG pages read alone %.1f ms (through libcups %.1f ms); quivan less that / rastertohp %.2f"
      % (1e3 * m["reading"], 1e3 * m["libcups reading"],
         (m["quivan PWG"] - m["reading"]) / m["rastertohp"]))
print("  a PNG page:  quivan %.1f ms, gs ljet4 from the PDF %.1f ms: %.2f"
      % (1e3 * m["quivan PNG"], 1e3 * m["gs ljet4"], m["quivan PNG"] / m["gs ljet4"]))
print("    of which the graphics %.1f ms" % ms(os.path.join(work, "graphics-png.txt")))
if "before PWG" in m:
    g0 = ms(os.path.join(work, "graphics-pwg0.txt"))
    print("  before: PWG %.1f ms (%.2f; graphics %.1f ms, %.2f), PNG %.1f ms (%.2f)"
          % (1e3 * m["before PWG"], m["before PWG"] / m["rastertohp"], g0,
             g0 / 1e3 / m["rastertohp"], 1e3 * m["before PNG"], m["before PNG"] / m["gs ljet4"]))
if pdf:
    m = cpu("pdf")
    out = os.path.join(work, "out")
    size = lambda f: os.path.getsize(os.path.join(out, f))
    print("\n10 LaserJet raster pages as PDF, CPU time, medians of five rounds")
    for kind in ("photo", "plain"):
        line = ("  %-6s preview %.1f ms, %d bytes; gpcl6 pdfwrite %.1f ms, %d bytes: time %.2f, size %.2f"
                % (kind, 1e3 * m["preview " + kind], size(kind + ".pdf"), 1e3 * m["gpcl6 " + kind],
                   size(kind + "-gs.pdf"), m["preview " + kind] / m["gpcl6 " + kind],
                   size(kind + ".pdf") / size(kind + "-gs.pdf")))
        print(line)
        if "before " + kind in m:
            print("         before %.1f ms, %d bytes: time %.2f, size %.2f"
                  % (1e3 * m["before " + kind], size(kind + "0.pdf"),
                     m["before " + kind] / m["gpcl6 " + kind],
                     size(kind + "0.pdf") / size(kind + "-gs.pdf")))
EOF
