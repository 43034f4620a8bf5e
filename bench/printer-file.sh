#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The printer stream into a regular file (QV_PRN=FILE) against the same run
# with the stream on standard output into a file (QV_PRN=- > FILE): once
# with the input on the command line (the file is written in place) and
# once named in a control file (its names are not known beforehand, so the
# stream waits apart and is copied into place at the end). Five rounds
# taking turns; prints the medians and the ratios. See bench/README.md.
#
#   sh bench/printer-file.sh [--runs N] [--pin CPUS] [QUIVAN...]
#
# Every QUIVAN given (default build/quivan) is timed, so that an earlier
# build stands beside this one. The input is bench/run.sh's mixed.txt, in
# QV_BENCH_DIR (default /tmp/quivan-bench), made there when missing.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
work=${QV_BENCH_DIR:-/tmp/quivan-bench}
runs=20
pin=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --pin) pin="taskset -c $2 "; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || set -- "$root/build/quivan"
for tool in hyperfine python3; do
  command -v $tool >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
for q in "$@"; do
  [ -x "$q" ] || { echo "bench: no formatter at $q" >&2; exit 1; }
done

input=$work/in/mixed.txt
if [ ! -f "$input" ]; then
  mkdir -p "$work/in"
  python3 "$root/bench/make-inputs.py" "$work/in" 100 mixed
fi
out=$work/prn
mkdir -p "$out"
echo "$input" > "$out/../prn.lst"

common="env SOURCE_DATE_EPOCH=1797956465 TZ=UTC CUPS_SERVER=/nonexistent.sock"
set_commands() {
  n=0
  commands=""
  for q in "$@"; do
    n=$((n + 1))
    commands="$commands -n stdout$n \"${pin}$common QV_PRN=- $q $input > $out/printed 2>/dev/null\""
    commands="$commands -n in-place$n \"${pin}$common QV_PRN=$out/printed $q $input > /dev/null\""
    commands="$commands -n control-file$n \"${pin}$common QV_PRN=$out/printed $q @$work/prn.lst > /dev/null\""
  done
}
set_commands "$@"
per=$((($runs + 4) / 5))
for round in 1 2 3 4 5; do
  # The printer file exists before each run, as a device would; emptied
  # first so that no run pays for the one before's blocks.
  eval hyperfine --style basic --warmup 1 --runs "$per" \
    --prepare "'rm -f $out/printed && : > $out/printed'" \
    --export-json "$work/prn-$round.json" "$commands" > "$work/prn-$round.log"
done

python3 - "$work" "$@" <<'PY'
import json, statistics, sys
work, binaries = sys.argv[1], sys.argv[2:]
times = {}
for round in range(1, 6):
    for r in json.load(open("%s/prn-%d.json" % (work, round)))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
m = {c: statistics.median(t) for c, t in times.items()}
print("| formatter | QV_PRN=- > file | QV_PRN=file, names on the command line | ratio |"
      " QV_PRN=file, a control file | ratio |")
print("|---|---|---|---|---|---|")
for i, b in enumerate(binaries, 1):
    s, p, c = m["stdout%d" % i], m["in-place%d" % i], m["control-file%d" % i]
    print("| %s | %.3f | %.3f | %.2f | %.3f | %.2f |" % (b, s, p, p / s, c, c / s))
PY
