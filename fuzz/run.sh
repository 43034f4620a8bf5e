#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the fuzz targets with clang and runs each for SECONDS (default 45)
# from its seed corpus; any finding fails. A longer hunt:
#   sh fuzz/run.sh 3600
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh fuzz
seconds=${1:-45}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(cd fuzz && ls fuzz_*.cc | sed 's/\.cc$//')
# shellcheck disable=SC2086
cmake --build build-fuzz -j"$(nproc)" --target $targets >/dev/null
for t in $targets; do
  name=${t#fuzz_}
  work=$(mktemp -d)
  echo "fuzzing $name for ${seconds}s"
  build-fuzz/fuzz/$t -max_total_time="$seconds" -max_len=8192 -print_final_stats=0 \
    -artifact_prefix="$work/" "$work" "fuzz/corpus/$name" >"$work/log" 2>&1 || {
    tail -n 40 "$work/log"
    echo "fuzz target $name found a fault; inputs in $work" >&2
    exit 1
  }
  rm -rf "$work"
done
echo "fuzzing: no findings"
