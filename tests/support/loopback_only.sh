#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs a command in a network namespace of its own, where only loopback is
# up, so that nothing it starts can reach a network (a browser probes the
# Internet for IPv6 even when it is shown only pages on 127.0.0.1). As root
# the namespace is made with unshare -n; for another user within a user
# namespace of its own (unshare -rn), where the system allows one; where
# neither can be made, the command runs as it is.
#   sh loopback_only.sh COMMAND [ARG...]
if [ -z "${QV_LOOPBACK_ONLY:-}" ]; then
  export QV_LOOPBACK_ONLY=1
  for how in -n -rn; do
    [ "$how" = -n ] && [ "$(id -u)" -ne 0 ] && continue
    if unshare "$how" true 2>/dev/null; then
      exec unshare "$how" -- sh -c 'ip link set lo up && exec "$@"' sh "$@"
    fi
  done
fi
exec "$@"
