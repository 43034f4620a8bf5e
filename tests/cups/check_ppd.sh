#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# cupstestppd on a made PPD, with the built filters standing where the print
# system looks for them, and the PPD under its printer's maker with the model
# name given:
#   check_ppd.sh CUPSTESTPPD PPD FILTER RASTER_FILTER SERVERBIN MAKER MODEL
set -eu
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root$5/filter"
cp "$3" "$root$5/filter/quivan"
cp "$4" "$root$5/filter/quivan-raster"
"$1" -R "$root" "$2"
status=0
for want in "*Manufacturer: \"$6\"" "*NickName: \"$7\""; do
  grep -q -x -F -e "$want" "$2" || { echo "$2 lacks the line: $want"; status=1; }
done
exit $status
