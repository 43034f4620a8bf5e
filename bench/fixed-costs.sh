#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The fixed costs of a run, apart from the bytes: an empty file, a 1 KB
# file as bytes and as UTF-8, a line with accents as bytes and as UTF-8,
# and 1,000 small files named in one control file, each printed in
# printer mode into a file (QV_PRN), the console on /dev/null, timed with
# hyperfine against cat copying the same files into a file. Prints the
# medians in milliseconds and the ratio to cat. See bench/README.md.
#
#   sh bench/fixed-costs.sh [--runs N] [QUIVAN...]
#
# Every QUIVAN given (default build/quivan) is timed, so that an earlier
# build can be set beside this one. QV_BENCH_DIR is where the inputs go
# (default /tmp/quivan-fixed).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
work=${QV_BENCH_DIR:-/tmp/quivan-fixed}
runs=300
if [ "${1:-}" = --runs ]; then runs=$2; shift 2; fi
[ $# -gt 0 ] || set -- "$root/build/quivan"
for tool in hyperfine python3; do
  command -v $tool >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
binaries=""
for q in "$@"; do
  [ -x "$q" ] || { echo "bench: no formatter at $q" >&2; exit 1; }
  binaries="$binaries $(realpath "$q")"
done
# shellcheck disable=SC2086
set -- $binaries

rm -rf "$work"
mkdir -p "$work/many"
cd "$work"
: > empty.txt
: > printed  # the printer device: an existing file, emptied by every run
python3 - <<'PY'
line = "The quick brown fox\tjumps over the lazy dog 0123456789.\n"
with open("1k.txt", "w") as f:
    f.write((line * 20)[:1024])
with open("line.txt", "w", encoding="utf-8") as f:
    f.write("Caf\u00e9 au lait, s\u2019il vous pla\u00eet \u2014 \u00e0 emporter.\n")
with open("many.lst", "w") as lst:
    for i in range(1000):
        name = "many/f%04d.txt" % i
        with open(name, "w") as f:
            f.write("file %d\n\tsecond line\n" % i)
        lst.write(name + "\n")
PY

# time_them CASE OUTPUT INPUT COMMAND...: times the commands without a
# shell, in one small environment for all (a fixed clock, the printer
# stream into a file, no print spooler, QV_INPUT=INPUT), and keeps the
# figures in CASE.json.
time_them() {
  case_name=$1 output=$2 input=$3
  shift 3
  env -i PATH=/usr/bin:/bin SOURCE_DATE_EPOCH=1797956465 TZ=UTC QV_PRN="$work/printed" \
    QV_INPUT="$input" hyperfine -N --style none --warmup 20 --runs "$runs" --output "$output" \
    --export-json "$work/$case_name.json" "$@" >/dev/null
}

for case in empty 1k 1k-utf8 line line-utf8 many; do
  input=bytes
  case $case in
    empty) arg=empty.txt files=empty.txt ;;
    1k) arg=1k.txt files=1k.txt ;;
    1k-utf8) arg=1k.txt files=1k.txt input=utf-8 ;;
    line) arg=line.txt files=line.txt ;;
    line-utf8) arg=line.txt files=line.txt input=utf-8 ;;
    many) arg=@many.lst files=$(tr '\n' ' ' < many.lst) ;;
  esac
  n=0
  for q in "$@"; do
    n=$((n + 1))
    time_them "$case-quivan$n" null "$input" "$q $arg"
  done
  # shellcheck disable=SC2086
  time_them "$case-cat" "$work/copied" bytes "cat $files"
done

python3 - "$work" "$@" <<'PY'
import json, sys
work, binaries = sys.argv[1], sys.argv[2:]
def median(name):
    with open("%s/%s.json" % (work, name)) as f:
        return json.load(f)["results"][0]["median"] * 1000
print("| input | %s | cat | %s |" % (" | ".join(binaries),
      " | ".join("%s / cat" % b for b in binaries)))
print("|---" * (2 + 2 * len(binaries)) + "|")
for case, label in (("empty", "empty file"), ("1k", "1 KB file"),
                    ("1k-utf8", "1 KB file as UTF-8"), ("line", "one line"),
                    ("line-utf8", "one line as UTF-8"),
                    ("many", "1,000 files, one control file")):
    cat = median(case + "-cat")
    mine = [median("%s-quivan%d" % (case, i + 1)) for i in range(len(binaries))]
    print("| %s | %s | %.2f | %s |" % (label, " | ".join("%.2f" % m for m in mine), cat,
          " | ".join("%.1f" % (m / cat) for m in mine)))
PY
