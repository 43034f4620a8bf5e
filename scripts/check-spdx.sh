#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Names every source file under DIR (default: the project's top) that does
# not start with the SPDX licence line, as its first line or as the second
# after a "#!" line, and exits 1 if there is one. Build trees (build*,
# obj-*, any folder with a CMakeCache.txt), out/ and the package builds
# in debian/ are left out.
set -eu
cd "${1:-$(dirname "$0")/..}"
find . \( -name .git -o -name 'build*' -o -name 'obj-*' -o -path ./out \
          -o \( -type d -path './debian/*' \) \
          -o \( -type d -exec test -e '{}/CMakeCache.txt' \; \) \) -prune -o -type f \
       \( -name '*.h' -o -name '*.cc' -o -name '*.c' -o -name '*.inc' -o -name '*.py' \
          -o -name '*.sh' -o -name '*.drv' -o -name CMakeLists.txt -o -name '*.cmake' \
          -o -name '*.service' -o -name '*.service.in' -o -path ./.ci/run \
          -o -path ./debian/rules -o -path './debian/*.postinst' -o -path './debian/*.postrm' \
          -o -path './debian/*.preinst' -o -path './debian/*.prerm' \) -print | sort | {
  status=0
  while IFS= read -r f; do
    case $f in
      *.h | *.cc | *.c | *.inc | *.drv) want='// SPDX-License-Identifier: Apache-2.0' ;;
      *) want='# SPDX-License-Identifier: Apache-2.0' ;;
    esac
    first=$(sed -n 1p "$f")
    case $first in '#!'*) first=$(sed -n 2p "$f") ;; esac
    if [ "$first" != "$want" ]; then
      echo "no SPDX licence line: ${f#./}"
      status=1
    fi
  done
  exit $status
}
