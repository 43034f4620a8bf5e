#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Checks the built Debian packages (DIR/*.deb, from build-packages.sh) as a
# user gets them, on this machine, as root: lintian, `apt-get install
# ./*.deb`, `quivan --version`, the drivers as CUPS's driver daemon lists
# them, the printer application started by its system unit's command lines
# on a loopback port, in the file system its sandbox leaves it,
# `systemd-analyze verify` on the installed units, and
# `apt-get purge`, after which no file on the machine is added or gone.
# The packages' dependencies must be installed already (the purge leaves
# those); no service of systemd is started.
set -euo pipefail
dir=$(cd "${1:?usage: check-packages.sh DIR}" && pwd)
debs=("$dir"/*.deb)
packages=()
for deb in "${debs[@]}"; do packages+=("$(dpkg-deb -f "$deb" Package)"); done
scratch=$(mktemp -d)
server=""
trap '[ -z "$server" ] || kill -KILL $server 2>/dev/null; rm -rf "$scratch"' EXIT

# The machine's files, without the ones that come and go by themselves
# (apt's and dpkg's logs and lists, run-time and temporary files, the
# formatted pages that man keeps of the pages it shows) and
# without the work folders, this tree and the packages.
files() {
  find / \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
      -o -path /var/tmp -o -path /var/log -o -path /var/cache/apt -o -path /var/lib/apt \
      -o -path /var/cache/man \
      -o -path /root -o -path /work -o -path /mnt -o -path /media -o -path "$PWD" -o -path "$dir" \) \
      -prune -o -print 2>/dev/null | sort
}

echo "== lintian"
# The build's .changes, which names the packages and the .buildinfo beside
# them, when build-packages.sh left one; else the packages.
changes=("$dir"/*.changes)
if [ -e "${changes[0]}" ]; then lint=("${changes[@]}"); else lint=("${debs[@]}"); fi
status=0
lintian --fail-on error "${lint[@]}" >"$scratch/lintian" 2>&1 || status=$?
grep -v 'running with root privileges' "$scratch/lintian" || true
[ "$status" = 0 ]

echo "== apt-get install ./*.deb"
files >"$scratch/before"
(cd "$dir" && apt-get install -y -qq --no-install-recommends "${debs[@]/#$dir/.}" >/dev/null)

echo "== quivan --version"
version=$(quivan --version)
echo "$version"
[ "$version" = "quivan (QUIVAN) $(dpkg-query -W -f='${Version}' quivan)" ]

echo "== the drivers, as CUPS's driver daemon lists them"
mkdir "$scratch/cache"
CUPS_CACHEDIR=$scratch/cache /usr/lib/cups/daemon/cups-driverd list 1 0 '' \
  >"$scratch/list" 2>/dev/null
for driver in "quivan-epson.ppd Epson|Epson ESC/P 9-pin dot-matrix, QUIVAN text pages" \
              "quivan-ibm.ppd IBM|IBM Proprinter dot-matrix, QUIVAN text pages" \
              "quivan-hp.ppd HP|HP LaserJet PCL 5, QUIVAN text pages"; do
  ppd=${driver%% *} rest=${driver#* } maker=${rest%%|*} model=${driver#*|}
  times=$(grep -a -o -F "$model" "$scratch/list" | wc -l)
  echo "drv:///quivan.drv/$ppd: $model (listed $times times)"
  if [ "$times" != 1 ] || ! grep -a -q -F "drv:///quivan.drv/$ppd" "$scratch/list"; then
    echo "not listed once as drv:///quivan.drv/$ppd"
    exit 1
  fi
  CUPS_CACHEDIR=$scratch/cache /usr/lib/cups/daemon/cups-driverd cat "drv:///quivan.drv/$ppd" \
    >"$scratch/ppd" 2>/dev/null
  if ! grep -q -x -F "*Manufacturer: \"$maker\"" "$scratch/ppd"; then
    echo "drv:///quivan.drv/$ppd is not made under the maker $maker"
    exit 1
  fi
done

echo "== the printer application, by its unit's command lines, on a loopback port"
unit=/lib/systemd/system/quivan-printer-app.service
# The files its comments point at are installed.
for doc in $(grep -o '/usr/share/doc/[A-Za-z0-9._/-]*[A-Za-z0-9]' "$unit"); do
  [ -e "$doc" ] || { echo "$unit names $doc, which is not installed"; exit 1; }
done
setting() { sed -n "s/^$1=//p" "$unit"; }
port=""
for p in $(seq 18631 18731); do
  (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { port=$p; break; }
done
[ -n "$port" ]
for d in $(setting StateDirectory); do mkdir -p "/var/lib/$d"; done
for d in $(setting RuntimeDirectory); do mkdir -p "/run/$d"; done
# The unit's words, as systemd splits them (the unit quotes nothing).
while read -r e; do export "${e?}"; done < <(setting Environment)
start=$(setting ExecStart)
start=${start//server-port=8000/server-port=$port}
echo "$start"
# The server sees the file system as ProtectSystem=strict, ProtectHome=yes
# and PrivateTmp=yes make it: in a mount namespace of its own, every file
# system read-only but the state and run-time folders and ReadWritePaths=,
# no home folders, an empty /tmp.
writable=""
for d in $(setting StateDirectory); do writable+=" /var/lib/$d"; done
for d in $(setting RuntimeDirectory); do writable+=" /run/$d"; done
for d in $(setting ReadWritePaths); do [ -e "${d#-}" ] && writable+=" ${d#-}"; done
cat >"$scratch/sandbox" <<'SANDBOX'
set -eu
mount --make-rprivate /
for m in $(awk '{print $5}' /proc/self/mountinfo | sort -u); do
  case $m in /proc* | /sys* | /dev*) ;; *) mount -o remount,bind,ro "$m" 2>/dev/null || true ;; esac
done
for w in $WRITABLE; do mount --bind "$w" "$w" && mount -o remount,bind,rw "$w"; done
for h in /home /root /run/user; do [ -d $h ] && mount -t tmpfs -o mode=000 tmpfs $h; done
for t in /tmp /var/tmp; do mount -t tmpfs -o mode=1777 tmpfs $t; done
exec "$@"
SANDBOX
WRITABLE=$writable unshare -m bash "$scratch/sandbox" $start >"$scratch/server.log" 2>&1 &
server=$!
while read -r c; do ${c#+}; done < <(setting ExecStartPost)
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.2
done
answer=$(exec 3<>"/dev/tcp/127.0.0.1/$port" &&
  printf 'GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n' >&3 &&
  tr -d '\r' <&3) || true
status_line=${answer%%$'\n'*}
echo "$status_line"
[[ $status_line == "HTTP/1.1 200"* ]] || { cat "$scratch/server.log"; exit 1; }
[[ $answer == *QUIVAN* ]] || { echo "the web page does not name QUIVAN"; exit 1; }
# The TLS certificate, made at the first secure connection, is kept in the
# state folder (the unit lets it write nowhere else).
if command -v openssl >/dev/null; then
  openssl s_client -connect "127.0.0.1:$port" </dev/null >/dev/null 2>&1 || true
  ls /var/lib/quivan-printer-app/ssl/*.crt >/dev/null ||
    { echo "no TLS certificate in /var/lib/quivan-printer-app/ssl"; cat "$scratch/server.log"; exit 1; }
fi
# Root's clients find the server's socket in the state folder; the printer
# they add is kept there.
# (The server saves its state when it next wakes up: the second status.)
(unset SNAP_COMMON TMPDIR; quivan-printer-app status &&
  quivan-printer-app add -d ci -m quivan_epson -v socket://127.0.0.1:9 &&
  quivan-printer-app status >/dev/null)
state=/var/lib/quivan-printer-app/quivan-printer-app.state
for _ in $(seq 50); do grep -q -s 'ci' "$state" && break; sleep 0.2; done
grep -q -s 'ci' "$state" || { echo "no printer in $state"; cat "$scratch/server.log"; exit 1; }
# As systemd stops it: ExecStop, then SIGTERM to what is left.
$(setting ExecStop)
kill -TERM $server 2>/dev/null || true
for _ in $(seq 50); do kill -0 $server 2>/dev/null || break; sleep 0.2; done
if kill -0 $server 2>/dev/null; then
  echo "the server did not stop"
  kill -KILL $server
  exit 1
fi
wait $server || { echo "the server ended with $?"; cat "$scratch/server.log"; exit 1; }
server=""
while read -r c; do ${c#+}; done < <(setting ExecStopPost)
for d in $(setting RuntimeDirectory); do rm -rf "/run/$d"; done
unset SNAP_COMMON TMPDIR

echo "== systemd-analyze verify"
systemd-analyze verify "$unit"
mkdir "$scratch/xdg"
chmod 700 "$scratch/xdg"
XDG_RUNTIME_DIR=$scratch/xdg systemd-analyze --user verify /usr/lib/systemd/user/quivan-printer-app.service

echo "== apt-get purge"
apt-get purge -y -qq "${packages[@]}" >/dev/null
files >"$scratch/after"
if ! diff "$scratch/before" "$scratch/after"; then
  echo "the purge left the machine's files changed (< gone, > added)"
  exit 1
fi
echo "no file left behind, none gone"
