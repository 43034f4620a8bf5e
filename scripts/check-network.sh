#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs the whole suite of a built folder (default: build) under strace and
# fails when any process of it connects or sends to an address beyond this
# machine: every IPv4 and IPv6 destination must be loopback (127.0.0.0/8,
# ::1, the unspecified address, which reaches this machine), but for name
# look-ups sent to the resolvers of /etc/resolv.conf on port 53. No test may
# broadcast, browse or reach a network. A call the kernel refused for want
# of a route (ENETUNREACH) sent nothing: that is what a test run in a
# network namespace of its own meets.
#   sh scripts/check-network.sh [BUILD-DIR [CTEST-ARGUMENT...]]
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build}
[ $# -gt 0 ] && shift
command -v strace >/dev/null || {
  echo "check-network: strace is not installed (Debian package strace)" >&2
  exit 1
}
trace=$(mktemp -d)
trap '[ -n "${QV_KEEP_TRACE:-}" ] || rm -rf "$trace"' EXIT
# Only these calls stop the traced processes (seccomp), which keeps the
# suite's own timing close to an untraced run's.
status=0
# One file per thread (-ff), so that each call stands on one line with its
# result.
mkdir "$trace/calls"
strace -ff -qq --seccomp-bpf -e trace=connect,sendto,sendmsg,sendmmsg -e signal=none \
  -o "$trace/calls/t" ctest --test-dir "$dir" --output-on-failure --no-tests=error \
  -j"$(nproc)" "$@" >"$trace/ctest.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$trace/ctest.log"
  echo "check-network: the suite failed under strace" >&2
  exit 1
fi
tail -n 3 "$trace/ctest.log"

resolvers=$(sed -n 's/^[[:space:]]*nameserver[[:space:]]\{1,\}\([^[:space:]]*\).*/\1/p' \
  /etc/resolv.conf 2>/dev/null || true)
# One line per destination: "PORT ADDRESS", from both address families'
# notations, as strace prints them for connect, sendto and sendmsg.
find "$trace/calls" -type f -exec cat {} + | grep -v '= -1 ENETUNREACH' >"$trace/sent" || true
sed -n \
  -e 's/.*sin_port=htons(\([0-9]*\)), sin_addr=inet_addr("\([^"]*\)").*/\1 \2/p' \
  -e 's/.*sin6_port=htons(\([0-9]*\)),.*inet_pton(AF_INET6, "\([^"]*\)".*/\1 \2/p' \
  "$trace/sent" | sort -u >"$trace/destinations"
beyond=0
while read -r port address; do
  case "$address" in
  127.* | ::1 | 0.0.0.0 | :: | ::ffff:127.*) continue ;;
  esac
  if [ "$port" = 53 ] && printf '%s\n' "$resolvers" | grep -qxF "$address"; then
    continue
  fi
  echo "check-network: a test sent to $address port $port:" >&2
  grep -F "\"$address\"" "$trace/sent" | head -n 3 >&2
  beyond=1
done <"$trace/destinations"
[ "$beyond" -eq 0 ] || exit 1
echo "check-network: $(wc -l <"$trace/destinations") destinations, all on this machine"
