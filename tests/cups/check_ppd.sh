#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# cupstestppd on a made PPD, with the built filter standing where the print
# system looks for it, and the PPD under its printer's maker with the model
# name given: check_ppd.sh CUPSTESTPPD PPD FILTER SERVERBIN MAKER MODEL
set -eu
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root$4/filter"
cp "$3" "$root$4/filter/quivan"
"$1" -R "$root" "$2"
status=0
for want in "*Manufacturer: \"$5\"" "*NickName: \"$6\""; do
  grep -q -x -F -e "$want" "$2" || { echo "$2 lacks the line: $want"; status=1; }
done
exit $status
