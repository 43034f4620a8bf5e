#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages that one kind of work needs, where missing:
#   sh scripts/install-deps.sh sample     build the formatter and the preview
#   sh scripts/install-deps.sh tests      build everything and run all tests
#   sh scripts/install-deps.sh packages   build the Debian packages
#   sh scripts/install-deps.sh fuzz       build and run the fuzz targets
# (several may be named; none is "tests"). As root it installs them, with no
# service of theirs started; as another user it names them and stops.
set -e
sample="cmake make g++ pkgconf libcups2-dev libcairo2-dev libpng-dev zlib1g-dev fonts-dejavu-core"
tests="$sample libgtest-dev cups-ppdc cups-client cups-daemon cups cups-filters cups-ipp-utils
libpappl-dev libjpeg-dev poppler-utils systemd chromium python3 iproute2 strace"
packages="$tests build-essential debhelper lintian"
fuzz="$sample clang libclang-rt-14-dev"

wanted=""
[ $# -eq 0 ] && set -- tests
for kind in "$@"; do
  case "$kind" in
  sample) wanted="$wanted $sample" ;;
  tests) wanted="$wanted $tests" ;;
  packages) wanted="$wanted $packages" ;;
  fuzz) wanted="$wanted $fuzz" ;;
  *)
    echo "install-deps: no such kind of work: $kind (sample, tests, packages, fuzz)" >&2
    exit 2
    ;;
  esac
done

missing=""
for p in $wanted; do
  case " $missing " in *" $p "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Please install these Debian packages first:$missing" >&2
  exit 1
fi

# Packages with services (cups, cups-daemon) must not start them here: the
# tests start private schedulers of their own, and a machine that only
# builds needs no print service. A policy that refuses every start holds
# while they are installed, and is removed afterwards when it was ours.
made_policy=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
  chmod 755 /usr/sbin/policy-rc.d
  made_policy=yes
fi
trap 'if [ -n "$made_policy" ]; then rm -f /usr/sbin/policy-rc.d; fi' EXIT
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing >/dev/null
