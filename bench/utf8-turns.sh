#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Times two formatter binaries on the UTF-8 inputs in turns: for each input
# and each width of the conversion (the widest, QV_SIMD=avx2, QV_SIMD=ssse3),
# byte mode and both binaries as UTF-8 in the same five rounds, so that a
# shared machine that speeds up or slows down weighs on all of them alike.
# Prints the medians and the ratios to byte mode (of AFTER).
#
#   sh bench/utf8-turns.sh [--runs N] [--pin CPUS] BEFORE AFTER
#
#   --runs N    timed runs of every command (default 20, a fifth each round)
#   --pin CPUS  run every timed command on these cores (taskset -c CPUS)
#
# QV_BENCH_DIR is where the inputs (made by bench/run.sh, or here when
# missing) and outputs go (default /tmp/quivan-bench). Needs hyperfine and
# python3.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
work=${QV_BENCH_DIR:-/tmp/quivan-bench}
runs=20
pin=
while [ $# -gt 2 ]; do
  case $1 in
    --runs) runs=$2; shift ;;
    --pin) pin="taskset -c $2 "; shift ;;
    *) break ;;
  esac
  shift
done
if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: sh bench/utf8-turns.sh [--runs N] [--pin CPUS] BEFORE AFTER" >&2
  exit 2
fi
before=$1
after=$2
for tool in hyperfine python3; do
  command -v $tool >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

stamp="$work/in/.made-by"
want="$(cksum < "$root/bench/make-inputs.py") 100 all"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  mkdir -p "$work/in"
  echo "bench: writing 100 MB inputs to $work/in ..."
  python3 "$root/bench/make-inputs.py" "$work/in" 100 all
  echo "$want" > "$stamp"
fi
out=$work/out
mkdir -p "$out"

formatter() {  # BINARY FILE QV_INPUT [SETTINGS]
  echo "${pin}env SOURCE_DATE_EPOCH=1797956465 CUPS_SERVER=/nonexistent.sock QV_SPOOL=$out/" \
       "QV_DPRINT=lp QV_OFFSET=5 QV_INPUT=$3 ${4:-} $1 $2"
}

per=$(((runs + 4) / 5))
for name in accented prose mixed; do
  file=$work/in/$name.txt
  for width in widest avx2 ssse3; do
    simd=
    [ $width = widest ] || simd=QV_SIMD=$width
    for round in 1 2 3 4 5; do
      hyperfine --style none --warmup 1 --runs "$per" --prepare "rm -f $out/*" \
        --export-json "$work/turns-$name-$width-$round.json" \
        -n bytes "$(formatter "$after" "$file" bytes)" \
        -n before "$(formatter "$before" "$file" utf-8 "$simd")" \
        -n after "$(formatter "$after" "$file" utf-8 "$simd")" > /dev/null
    done
  done
done
rm -f "$out"/*

python3 - "$work" <<'EOF'
import json, os, statistics, sys
work = sys.argv[1]
print("medians in ms of five rounds taking turns; UTF-8 / bytes")
print("%-14s %-7s %8s %8s %8s %8s %8s" % ("input", "width", "bytes", "before", "after",
                                            "before/b", "after/b"))
for name in ("accented", "prose", "mixed"):
    for width in ("widest", "avx2", "ssse3"):
        times = {}
        for r in range(1, 6):
            path = os.path.join(work, "turns-%s-%s-%d.json" % (name, width, r))
            for x in json.load(open(path))["results"]:
                times.setdefault(x["command"], []).extend(x["times"])
        m = {k: statistics.median(v) * 1000 for k, v in times.items()}
        print("%-14s %-7s %8.1f %8.1f %8.1f %8.2f %8.2f" % (name + ".txt", width, m["bytes"],
              m["before"], m["after"], m["before"] / m["bytes"], m["after"] / m["bytes"]))
EOF
