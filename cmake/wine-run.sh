#!/usr/bin/env bash
# ctest's emulator for the Windows lane: runs a Windows program under Wine and passes its exit code
# on. Wine can exit 0 after a crash, so Wine's crash lines on stderr fail the run too.
set -uo pipefail
source "$(dirname "$0")/../scripts/wine-env.sh"
errlog=$(mktemp)
trap 'rm -f "$errlog"' EXIT
# stderr goes to a file rather than a pipe: Wine's own services, when this run starts them, keep the
# stderr they were given for as long as they live, and a pipe would then never reach its end.
wine "$@" 2>"$errlog"
status=$?
cat "$errlog" >&2
if grep -q -i -E 'wine: Unhandled|unimplemented function' "$errlog"; then
    echo "wine-run: Wine reported a crash" >&2
    exit 99
fi
exit $status
