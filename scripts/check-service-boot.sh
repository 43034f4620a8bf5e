#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Starts the packaged system service for real: a Debian 12 root made with
# debootstrap (ROOT, default /var/tmp/quivan-boot-root, kept for the next
# run), the quivan-printer-app package from DIR (build-packages.sh)
# installed and its service enabled there, the root booted with systemd in
# a container of its own (systemd-nspawn -b, loopback alone), then as root
# in it: the service active; a printer added by root's client kept in the
# state folder; the TLS certificate made there at the first secure
# connection, none in /etc/cups/ssl; with the service stopped, a
# sub-command says the server is not running and starts none; the printer
# there again when the service starts again. Needs root, debootstrap and
# systemd-container (installed when missing), and the network for
# debootstrap and the package's dependencies.
set -euo pipefail
dir=$(cd "${1:?usage: check-service-boot.sh DIR [ROOT]}" && pwd)
root=${2:-/var/tmp/quivan-boot-root}
[ "$(id -u)" = 0 ] || { echo "check-service-boot.sh: run it as root"; exit 1; }
command -v debootstrap >/dev/null && command -v systemd-nspawn >/dev/null ||
  apt-get install -y -qq debootstrap systemd-container >/dev/null
if [ ! -x "$root/bin/systemctl" ]; then
  debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus bookworm "$root" \
    http://deb.debian.org/debian >/dev/null
fi
deb=$(ls "$dir"/quivan-printer-app_*.deb)
cp "$deb" "$root/root/"
nspawn=(systemd-nspawn -D "$root" --register=no --keep-unit -q)
"${nspawn[@]}" --pipe /bin/sh -c "apt-get update -qq && apt-get install -y -qq \
  --no-install-recommends /root/$(basename "$deb") >/dev/null &&
  rm -rf /var/lib/quivan-printer-app && systemctl enable quivan-printer-app"

log=$(mktemp)
"${nspawn[@]}" -b --private-network >"$log" 2>&1 </dev/null &
container=$!
trap 'kill -KILL $container 2>/dev/null || true; rm -f "$log"' EXIT
init=""
for _ in $(seq 100); do
  init=$(pgrep -P $container -x systemd || true)
  [ -n "$init" ] && break
  sleep 0.2
done
[ -n "$init" ] || { cat "$log"; echo "the container did not boot"; exit 1; }
inside() { nsenter -t "$init" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
fail() { echo "$1"; inside journalctl -u quivan-printer-app --no-pager | tail -20; exit 1; }
for _ in $(seq 100); do
  [ "$(inside systemctl is-active quivan-printer-app || true)" = active ] &&
    inside quivan-printer-app status >/dev/null 2>&1 && break
  sleep 0.2
done

echo "== the service, booted with systemd"
inside systemctl is-active quivan-printer-app || fail "the service is not active"
inside quivan-printer-app status
inside quivan-printer-app add -d lx300 -m quivan_epson -v socket://127.0.0.1:9
[ "$(inside quivan-printer-app printers)" = lx300 ] || fail "root's client sees no lx300"
state=/var/lib/quivan-printer-app/quivan-printer-app.state
for _ in $(seq 50); do inside grep -q lx300 "$state" && break; sleep 0.2; done
inside grep -q lx300 "$state" || fail "lx300 is not in $state"
echo "lx300 kept in $state"

echo "== the TLS certificate, in the state folder"
# The host's openssl, in the container's network.
nsenter -t "$init" -n openssl s_client -connect 127.0.0.1:8000 </dev/null >/dev/null 2>&1 || true
inside sh -c 'ls /var/lib/quivan-printer-app/ssl/*.crt' || fail "no certificate in the state folder"
if inside sh -c 'ls /etc/cups/ssl/* 2>/dev/null'; then fail "files in /etc/cups/ssl"; fi

echo "== the service stopped: no server of a sub-command's own"
inside systemctl stop quivan-printer-app
out=$(inside quivan-printer-app printers 2>&1) && fail "printers succeeded with the service stopped"
echo "$out"
[ "$out" = "quivan-printer-app: Server is not running." ] || fail "printers said: $out"
sleep 1
for p in $(pgrep -P "$init" || true); do
  if tr '\0' ' ' <"/proc/$p/cmdline" | grep -q quivan-printer-app; then
    fail "a server runs without the service: $(tr '\0' ' ' <"/proc/$p/cmdline")"
  fi
done

echo "== started again, its printer still there"
inside systemctl start quivan-printer-app
for _ in $(seq 100); do inside quivan-printer-app status >/dev/null 2>&1 && break; sleep 0.2; done
[ "$(inside quivan-printer-app printers)" = lx300 ] || fail "lx300 is gone after a restart"
echo lx300

inside systemctl poweroff
for _ in $(seq 150); do kill -0 $container 2>/dev/null || break; sleep 0.2; done
if kill -0 $container 2>/dev/null; then echo "the container did not power off"; exit 1; fi
wait $container || true
echo "the service started, served and stopped in a booted container"
