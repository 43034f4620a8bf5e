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
# cupstestppd 2.4 reads past the end of a filter's name shorter than eight
# bytes (it looks for a ')' from the ninth byte on, in a buffer it never
# cleared): now and then it finds one in what lies there and reports a
# missing filter with a garbled name. Such a report, naming neither of the
# filters, is asked again; any other failure stands.
tries=0
until "$1" -R "$root" "$2" >"$root/report"; do
  tries=$((tries + 1))
  if [ "$tries" -ge 3 ] ||
     grep -F '**FAIL**' "$root/report" | grep -v -q 'Missing cupsFilter2 file' ||
     grep -E 'Missing cupsFilter2 file ".*/filter/(quivan|quivan-raster)"' "$root/report"; then
    cat "$root/report"
    exit 1
  fi
done
cat "$root/report"
status=0
for want in "*Manufacturer: \"$6\"" "*NickName: \"$7\""; do
  grep -q -x -F -e "$want" "$2" || { echo "$2 lacks the line: $want"; status=1; }
done
exit $status
