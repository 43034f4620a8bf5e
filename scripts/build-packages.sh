#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian packages (debian/) from this tree's files, without their
# tests, in a folder of its own, and leaves the .deb files, the .changes and
# the .buildinfo in OUT (default: out/packages). Installs what it needs
# (debhelper and the Build-Depends of debian/control) when run as root.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh packages
out=$(mkdir -p "${1:-out/packages}" && cd "${1:-out/packages}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/quivan"
git ls-files --cached --others --exclude-standard |
  while IFS= read -r f; do [ -e "$f" ] && echo "$f"; done |
  tar -T - -cf - | tar -xf - -C "$work/quivan"
(cd "$work/quivan" && DEB_BUILD_OPTIONS="nocheck noautodbgsym parallel=$(nproc)" \
  dpkg-buildpackage -us -uc -b -Pnocheck)
# The .changes names the .deb files and the .buildinfo beside it, as
# lintian reads them.
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
ls "$out"
