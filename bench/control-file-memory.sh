#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Peak memory of a run over a control file of 100,000 names, most of them
# missing, against one of 10 names: the two must be the same within a
# megabyte, since a control file is walked one line at a time.
#   sh bench/control-file-memory.sh [build/quivan]
set -e
binary=$(realpath "${1:-build/quivan}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'a\n' > present.txt
python3 - <<'PY'
for n, name in ((10, "small.lst"), (100000, "large.lst")):
    with open(name, "w") as f:
        for i in range(n):
            f.write("present.txt\n" if i % 100 == 0 else "missing-%06d.txt\n" % i)
PY
for list in small.lst large.lst; do
  /usr/bin/time -f "$list: %M KiB peak, %e s" env QV_PRN=/dev/null "$binary" "@$list" \
    >/dev/null 2>"$work/time" </dev/null
  cat "$work/time"
done
