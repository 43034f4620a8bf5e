#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Looking up many names in one directory: a control file naming N small
# files (default 20,000) of one directory, spelt as on the disk (lower case)
# and spelt in upper case (found only by the directory's listing), printed
# in printer mode into a file and timed with hyperfine. See bench/README.md.
#
#   sh bench/name-lookup.sh [--names N] [--runs R] [QUIVAN...]
#
# Every QUIVAN given (default build/quivan) is timed. QV_BENCH_DIR is where
# the files go (default /tmp/quivan-names).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
work=${QV_BENCH_DIR:-/tmp/quivan-names}
names=20000
runs=5
while [ $# -gt 0 ]; do
  case $1 in
    --names) names=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || set -- "$root/build/quivan"
for tool in hyperfine python3; do
  command -v $tool >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
commands=""
for q in "$@"; do
  [ -x "$q" ] || { echo "bench: no formatter at $q" >&2; exit 1; }
  for list in lower.lst upper.lst; do
    commands="$commands|$(realpath "$q") @$list"
  done
done

rm -rf "$work"
mkdir -p "$work/docs"
cd "$work"
: > printed  # the printer device: an existing file, emptied by every run
python3 - "$names" <<'PY'
import sys
n = int(sys.argv[1])
with open("lower.lst", "w") as lower, open("upper.lst", "w") as upper:
    for i in range(n):
        name = "docs/note-%05d.txt" % i
        with open(name, "w") as f:
            f.write("note %d\n" % i)
        lower.write(name + "\n")
        upper.write(name.upper() + "\n")
PY

(
  IFS='|'
  set -f
  # shellcheck disable=SC2086
  env -i PATH=/usr/bin:/bin SOURCE_DATE_EPOCH=1797956465 TZ=UTC QV_PRN="$work/printed" \
    hyperfine -N --style basic --warmup 1 --runs "$runs" ${commands#|}
) 2>&1 | grep -E '^(Benchmark|  Time)'
