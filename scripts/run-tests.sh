#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds everything and runs every test. Pass a build directory and extra
# CMake options to build another way, e.g.:
#   sh scripts/run-tests.sh build-asan -DQV_SANITIZE=ON
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh tests
dir=${1:-build}
[ $# -gt 0 ] && shift
# The tests and the printer application are asked for every time: a build
# folder that an earlier command (the sample's) set up without them must
# not give a run of fewer tests.
cmake -S . -B "$dir" -DQV_BUILD_TESTS=ON -DQV_WITH_PRINTER_APP=ON "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$(nproc)"
