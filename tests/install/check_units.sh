#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# systemd-analyze verify takes the system unit and the user unit without a
# word: check_units.sh SYSTEMD_ANALYZE SYSTEM_UNIT USER_UNIT
set -eu
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
status=0
check() {
  out=$("$@" 2>&1) || { echo "$* failed"; status=1; }
  [ -z "$out" ] || { echo "$*:"; echo "$out"; status=1; }
}
check "$1" verify --man=no "$2"
check env XDG_RUNTIME_DIR="$runtime" "$1" --user verify --man=no "$3"
exit $status
