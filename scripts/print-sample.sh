#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the formatter and prints the bundled sample into a spool file in
# out/, then writes its preview beside it. No printer is needed.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh sample
# Only the two programs are built. A new folder is set up without the
# printer application and the tests, whose libraries the sample does not
# need; a folder set up before keeps its settings, so the test command can
# use the same folder afterwards, in either order.
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -DQV_WITH_PRINTER_APP=OFF -DQV_BUILD_TESTS=OFF >/dev/null
fi
cmake --build build -j"$(nproc)" --target quivan quivan-preview >/dev/null
mkdir -p out
cd samples
# CUPS_SERVER points nowhere, so the sample never reaches a real print queue.
CUPS_SERVER=/nonexistent/cups.sock QV_PRINTER=epson QV_OFFSET=4 QV_SPOOL=../out/ QV_DPRINT=/usr/bin/lp \
  ../build/quivan notes.txt @list.lst
cd ..
# The newest spool file: MMDDHHMM.SPL, or .SP1 to .SP9 when that was taken.
spool=$(ls -t out/*.SP? | head -n 1)
echo
echo "Spool file: $spool"
if [ -x build/quivan-preview ]; then
  build/quivan-preview -o out/sample.pdf "$spool"
  echo "Preview:    out/sample.pdf"
fi
