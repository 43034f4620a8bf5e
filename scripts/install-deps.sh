#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages the build and the tests need, where missing.
# As root it installs them; otherwise it names them and stops.
set -e
packages="cmake g++ libgtest-dev libcups2-dev libcairo2-dev pkgconf fonts-dejavu-core cups-ppdc
poppler-utils cups-daemon cups-client libpappl-dev libpng-dev zlib1g-dev libjpeg-dev cups-ipp-utils systemd
build-essential debhelper lintian cups-filters chromium python3"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Please install these Debian packages first:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing >/dev/null
