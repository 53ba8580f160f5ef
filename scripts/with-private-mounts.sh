#!/bin/sh
# Runs a command in a mount namespace of its own, so that the small file systems a test mounts over
# a data folder are seen by nothing else on the machine and go away with the command, which takes
# the place of this script (same process). Root gets the namespace directly; another user gets it
# inside a user namespace of its own, as root there.
set -eu
if [ "$(id -u)" -eq 0 ]; then
    exec unshare --mount --propagation private -- "$@"
fi
exec unshare --map-root-user --mount --propagation private -- "$@"
