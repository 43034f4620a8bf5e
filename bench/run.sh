#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Times the formatter against cat, dd and pr on the same inputs and prints
# the medians and the ratios; see bench/README.md.
#
#   sh bench/run.sh [--runs N] [--pin CPUS] [--big] [--micro]
#
#   --runs N    timed runs of every command (default 10)
#   --pin CPUS  run every timed command on these cores (taskset -c CPUS)
#   --big       also a 1 GB input, generated on first use (takes minutes)
#   --micro     also build and run the micro-benchmarks (bench/micro)
#   --preview   also time quivan-preview's PNG images of a 10-page LaserJet
#               stream at 150 dpi against GhostPCL's png16m (GPCL6 names
#               gpcl6, default where /work/shared/tools/validators.sh puts
#               it) and take the preview's peak resident size at 2400 dpi
#
# QUIVAN names the formatter to time (default build/quivan); QV_BENCH_DIR
# is where inputs and outputs go (default /tmp/quivan-bench), on the disk
# that is measured. Needs hyperfine, python3, tmux, c++ and /usr/bin/time.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
work=${QV_BENCH_DIR:-/tmp/quivan-bench}
quivan=${QUIVAN:-$root/build/quivan}
runs=10
big=0
micro=0
preview=0
pin=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift ;;
    --pin) pin="taskset -c $2 "; shift ;;
    --big) big=1 ;;
    --micro) micro=1 ;;
    --preview) preview=1 ;;
    *) echo "usage: sh bench/run.sh [--runs N] [--pin CPUS] [--big] [--micro] [--preview]" >&2
       exit 2 ;;
  esac
  shift
done
for tool in hyperfine python3 tmux pr dd c++; do
  command -v $tool >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (package time)" >&2; exit 1; }
if [ ! -x "$quivan" ]; then
  echo "bench: no formatter at $quivan; build it first:" >&2
  echo "  cmake -S . -B build && cmake --build build -j" >&2
  exit 1
fi

mkdir -p "$work/out"
out=$work/out

# Inputs: made by bench/make-inputs.py, the same bytes everywhere; made again
# when the generator changes.
inputs() {  # DIR MEGABYTES WHICH
  stamp="$1/.made-by"
  want="$(cksum < "$root/bench/make-inputs.py") $2 $3"
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    mkdir -p "$1"
    echo "bench: writing $2 MB inputs ($3) to $1 ..."
    python3 "$root/bench/make-inputs.py" "$1" "$2" "$3"
    echo "$want" > "$stamp"
  fi
}
inputs "$work/small" 1 mixed
inputs "$work/in" 100 all
[ $big = 1 ] && inputs "$work/big" 1000 mixed

# The read/write floor: the formatter's reads and writes without its work.
floor=$work/floor
c++ -O2 -o "$floor" "$root/bench/floor.cc"

# The formatter in spool mode, the spool file next to the other outputs, no
# print spooler to hand it to. The fixed clock fixes the spool file's name.
# A second argument is QV_INPUT, a third more settings (QV_SIMD=...).
formatter() {
  echo "${pin}env SOURCE_DATE_EPOCH=1797956465 CUPS_SERVER=/nonexistent.sock QV_SPOOL=$out/" \
       "QV_DPRINT=lp QV_OFFSET=5 QV_INPUT=${2:-bytes} ${3:-} $quivan $1"
}

# Formatter, cat, dd and pr in turn on one input; every output file is
# removed before each run, so that each one writes a new file.
compare() {  # NAME FILE RUNS
  hyperfine --style basic --warmup 1 --runs "$3" --prepare "rm -f $out/*" \
    --export-json "$work/$1.json" \
    -n formatter "$(formatter "$2")" \
    -n cat "${pin}cat $2 > $out/cat.out" \
    -n dd "${pin}dd if=$2 of=$out/dd.out bs=64K status=none" \
    -n "pr -e8 -o5 -l85" "${pin}pr -e8 -o5 -l85 $2 > $out/pr.out" > "$work/$1.log"
}

# Commands timed in five rounds that take turns (a fifth of the runs of
# each in every round), so that a shared machine that slows down or speeds
# up while it measures weighs on all of them alike.
turns() {  # NAME RUNS -n LABEL COMMAND ...
  name=$1
  per=$((($2 + 4) / 5))
  shift 2
  for round in 1 2 3 4 5; do
    hyperfine --style basic --warmup 1 --runs "$per" --prepare "rm -f $out/*" \
      --export-json "$work/$name-$round.json" "$@" > "$work/$name-$round.log"
  done
}

# The formatter reading the same input as bytes and as UTF-8; a third
# argument sets more (QV_SIMD=...) for the UTF-8 runs.
modes() {  # NAME FILE RUNS [SETTINGS]
  turns "$1" "$3" -n bytes "$(formatter "$2")" -n utf-8 "$(formatter "$2" utf-8 "${4:-}")"
}

# The formatter as bytes and as UTF-8 against the floor writing as many
# bytes as each (the input is ASCII: both write the same).
against_floor() {  # NAME FILE RUNS
  rm -f "$out"/*
  sh -c "$(formatter "$2")" > /dev/null
  bytes=$(cat "$out"/* | wc -c)
  turns "$1" "$3" -n bytes "$(formatter "$2")" -n utf-8 "$(formatter "$2" utf-8)" \
    -n floor "${pin}$floor $2 $out/floor.out $bytes"
}

# The formatter as bytes against the floor writing as many bytes.
bytes_floor() {  # NAME FILE RUNS
  rm -f "$out"/*
  sh -c "$(formatter "$2")" > /dev/null
  bytes=$(cat "$out"/* | wc -c)
  turns "$1" "$3" -n bytes "$(formatter "$2")" -n floor "${pin}$floor $2 $out/floor.out $bytes"
}

# The formatter with its console on a tmux pane, then on /dev/null.
terminal() {  # FILE RUNS
  session=quivan-bench-$$
  rm -f "$work/tty.json"
  tmux new-session -d -s "$session" -x 120 -y 40 \
    "hyperfine --style none --output inherit --warmup 1 --runs $2 --prepare 'rm -f $out/*' \
       --export-json $work/tty.json \"$(formatter "$1")\"; tmux wait-for -S $session"
  tmux wait-for "$session"
  hyperfine --style basic --warmup 1 --runs "$2" --prepare "rm -f $out/*" \
    --export-json "$work/null.json" "$(formatter "$1")" > "$work/null.log"
}

peak_kib() {  # FILE
  rm -f "$out"/*
  # shellcheck disable=SC2046 # the command's words
  /usr/bin/time -f %M -o "$work/rss" $(formatter "$1") > /dev/null
  cat "$work/rss"
}

echo "bench: $runs runs each, outputs in $out"
compare mixed "$work/in/mixed.txt" "$runs"
compare log "$work/in/log.txt" "$runs"
modes mixed-modes "$work/in/mixed.txt" "$runs"
modes accented-modes "$work/in/accented.txt" "$runs"
modes prose-modes "$work/in/prose.txt" "$runs"
# The narrower conversions, as on processors without AVX-512 (or AVX2).
for simd in avx2 ssse3; do
  modes "mixed-$simd" "$work/in/mixed.txt" "$runs" "QV_SIMD=$simd"
  modes "accented-$simd" "$work/in/accented.txt" "$runs" "QV_SIMD=$simd"
  modes "prose-$simd" "$work/in/prose.txt" "$runs" "QV_SIMD=$simd"
done
against_floor tabbed-floor "$work/in/tabbed.txt" "$runs"
# Every other input as bytes against the floor.
for name in mixed log accented prose; do
  bytes_floor "$name-floor" "$work/in/$name.txt" "$runs"
done
[ $big = 1 ] && compare big "$work/big/mixed.txt" 3
terminal "$work/in/mixed.txt" "$runs"
rss_small=$(peak_kib "$work/small/mixed.txt")
rss_mid=$(peak_kib "$work/in/mixed.txt")
rss_big=-
[ $big = 1 ] && rss_big=$(peak_kib "$work/big/mixed.txt")
rm -f "$out"/*

python3 - "$work" "$big" "$rss_small" "$rss_mid" "$rss_big" <<'EOF'
import json, os, statistics, sys
work, big, rss = sys.argv[1], sys.argv[2] == "1", sys.argv[3:]

def medians(name):
    results = json.load(open(os.path.join(work, name + ".json")))["results"]
    return {r["command"]: r["median"] for r in results}

def round_medians(name):
    times = {}
    for round in range(1, 6):
        path = os.path.join(work, "%s-%d.json" % (name, round))
        for r in json.load(open(path))["results"]:
            times.setdefault(r["command"], []).extend(r["times"])
    return {command: statistics.median(t) for command, t in times.items()}

print("\nmedian wall time in seconds; ratios of medians")
print("%-22s %9s %7s %7s %7s %8s %8s" %
      ("input", "formatter", "cat", "dd", "pr", "fmt/cat", "fmt/pr"))
cases = [("mixed", "mixed.txt, 100 MB"), ("log", "log.txt, 100 MB")]
if big:
    cases.append(("big", "mixed.txt, 1 GB"))
for name, label in cases:
    m = medians(name)
    f, c, d, p = m["formatter"], m["cat"], m["dd"], m["pr -e8 -o5 -l85"]
    print("%-22s %9.3f %7.3f %7.3f %7.3f %8.2f %8.3f" % (label, f, c, d, p, f / c, f / p))

print("\nas bytes and as UTF-8 (QV_INPUT=utf-8), five rounds taking turns")
print("%-22s %9s %9s %8s" % ("input", "bytes", "utf-8", "ratio"))
for name, label in [("mixed-modes", "mixed.txt, 100 MB"), ("accented-modes", "accented.txt, 100 MB"),
                    ("prose-modes", "prose.txt, 100 MB")]:
    m = round_medians(name)
    print("%-22s %9.3f %9.3f %8.2f" % (label, m["bytes"], m["utf-8"], m["utf-8"] / m["bytes"]))
for simd in ("avx2", "ssse3"):
    print("\nthe same with QV_SIMD=%s for the UTF-8 runs" % simd)
    for name, label in [("mixed", "mixed.txt, 100 MB"), ("accented", "accented.txt, 100 MB"),
                        ("prose", "prose.txt, 100 MB")]:
        m = round_medians("%s-%s" % (name, simd))
        print("%-22s %9.3f %9.3f %8.2f" % (label, m["bytes"], m["utf-8"], m["utf-8"] / m["bytes"]))

print("\nlines with a TAB every five bytes against the read/write floor, five rounds")
print("%-22s %9s %9s %9s %8s %8s" % ("input", "bytes", "utf-8", "floor", "b/floor", "u/floor"))
m = round_medians("tabbed-floor")
print("%-22s %9.3f %9.3f %9.3f %8.2f %8.2f" % ("tabbed.txt, 100 MB", m["bytes"], m["utf-8"],
      m["floor"], m["bytes"] / m["floor"], m["utf-8"] / m["floor"]))

print("\nas bytes against the read/write floor, five rounds")
print("%-22s %9s %9s %8s" % ("input", "bytes", "floor", "b/floor"))
for name in ("mixed", "log", "accented", "prose"):
    m = round_medians(name + "-floor")
    print("%-22s %9.3f %9.3f %8.2f" % (name + ".txt, 100 MB", m["bytes"], m["floor"],
          m["bytes"] / m["floor"]))

tty = json.load(open(os.path.join(work, "tty.json")))["results"][0]["median"]
null = json.load(open(os.path.join(work, "null.json")))["results"][0]["median"]
print("\nconsole on a tmux pane %.3f s, on /dev/null %.3f s: ratio %.2f" % (tty, null, tty / null))
print("peak resident size: 1 MB input %s KiB, 100 MB %s KiB, 1 GB %s KiB" % tuple(rss))
EOF

if [ $preview = 1 ]; then
  viewer=${QUIVAN_PREVIEW:-$root/build/quivan-preview}
  gpcl6=${GPCL6:-${XDG_CACHE_HOME:-$HOME/.cache}/validators/ghostpdl/bin/gpcl6}
  for program in "$viewer" "$gpcl6"; do
    [ -x "$program" ] || { echo "bench: $program is missing" >&2; exit 1; }
  done
  # 675 lines of 86 characters: nine LaserJet pages of 75 lines and the
  # sheet of the last form feed, ten sheets.
  pv=$work/preview
  rm -rf "$pv" && mkdir -p "$pv/spool" "$pv/img" "$pv/gs"
  awk 'BEGIN { for (i = 1; i < 676; i++)
    printf "%06d The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs.\n", i }' \
    > "$pv/text.txt"
  (cd "$pv/spool" && env -i PATH=/usr/bin:/bin TZ=UTC SOURCE_DATE_EPOCH=1766420465 \
    QV_PRINTER=HP QV_SPOOL=./ QV_DPRINT=/bin/true "$quivan" ../text.txt > /dev/null)
  stream=$(ls "$pv"/spool/*.SPL)
  hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$work/preview.json" \
    -n preview "${pin}$viewer --no-pdf --png=$pv/img --dpi=150 $stream" \
    -n "preview and PDF" "${pin}$viewer -o $pv/p.pdf --png=$pv/img --dpi=150 $stream" \
    -n gpcl6 "${pin}$gpcl6 -dNOPAUSE -dBATCH -dQUIET -sDEVICE=png16m -r150 -o $pv/gs/p-%03d.png $stream" \
    > "$work/preview.log"
  small=$(cat "$pv/img/$(basename "$stream" .SPL)"-*.png | wc -c)
  /usr/bin/time -f %M -o "$work/rss" "$viewer" --no-pdf --png="$pv/img" --dpi=2400 "$stream"
  python3 - "$work" "$(cat "$work/rss")" "$pv" "$small" <<'EOF'
import glob, json, os, sys
work, rss, pv, small = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
m = {r["command"]: r["median"] for r in json.load(open(os.path.join(work, "preview.json")))["results"]}
theirs = sum(os.path.getsize(f) for f in glob.glob(pv + "/gs/*.png"))
print("\nPNG images of 10 LaserJet sheets at 150 dpi, medians in seconds")
print("preview %.3f, with the PDF %.3f, gpcl6 png16m %.3f: preview / gpcl6 %.2f"
      % (m["preview"], m["preview and PDF"], m["gpcl6"], m["preview"] / m["gpcl6"]))
print("the images: %d bytes; gpcl6's %d" % (small, theirs))
print("peak resident size at 2400 dpi (10 sheets): %d KiB" % rss)
EOF
fi

if [ $micro = 1 ]; then
  cmake -S "$root" -B "$root/build-bench" -DQV_BUILD_BENCH=ON -DQV_BUILD_TESTS=OFF >/dev/null
  cmake --build "$root/build-bench" -j"$(nproc)" --target quivan_micro >/dev/null
  "$root/build-bench/bench/quivan_micro"
fi
