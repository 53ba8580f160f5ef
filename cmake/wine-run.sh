#!/usr/bin/env bash
# ctest's emulator for the Windows lane. Wine can exit 0 after a crash, so its crash lines on stderr
# fail the run too.
set -uo pipefail
source "$(dirname "$0")/../scripts/wine-env.sh"
errlog=$(mktemp)
trap 'rm -f "$errlog"' EXIT
wine "$@" 2> >(tee "$errlog" >&2)
status=$?
wait
if grep -q -i -E 'wine: Unhandled|unimplemented function' "$errlog"; then
    echo "wine-run: Wine reported a crash" >&2
    exit 99
fi
exit $status
