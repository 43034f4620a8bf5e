#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# `cmake --install BUILD --prefix DIR` writes below DIR alone, and the CUPS
# filter, the driver source and the systemd units are there, below the
# folders given relative to the prefix:
#   check_prefix.sh CMAKE BUILD SERVERBIN DATADIR SYSTEM_UNITDIR USER_UNITDIR
set -eu
cmake=$1 build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
env -u DESTDIR "$cmake" --install "$build" --prefix "$dir" >"$dir.log" 2>&1 ||
  { cat "$dir.log"; rm -f "$dir.log"; exit 1; }
rm -f "$dir.log"
status=0
outside=$(awk -v top="$dir/" 'index($0, top) != 1' "$build/install_manifest.txt")
if [ -n "$outside" ]; then
  echo "written outside $dir:"
  echo "$outside"
  status=1
fi
[ -s "$build/install_manifest.txt" ] || { echo "install_manifest.txt is empty"; status=1; }
for f in "$3/filter/quivan" "$3/filter/quivan-raster" "$4/drv/quivan.drv" "$5/quivan-printer-app.service" \
         "$6/quivan-printer-app.service"; do
  [ -f "$dir/$f" ] || { echo "not installed: PREFIX/$f"; status=1; }
done
exit $status
