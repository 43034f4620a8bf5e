#!/bin/sh
# cupstestppd on a made PPD, with the built filter standing where the print
# system looks for it: check_ppd.sh CUPSTESTPPD PPD FILTER SERVERBIN
set -eu
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root$4/filter"
cp "$3" "$root$4/filter/quivan"
"$1" -R "$root" "$2"
