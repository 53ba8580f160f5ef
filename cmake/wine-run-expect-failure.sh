#!/usr/bin/env bash
# Passes when cmake/wine-run.sh fails a Windows program that started and then ended badly: the
# check that a crash under Wine fails the Windows lane.
set -uo pipefail
output=$(bash "$(dirname "$0")/wine-run.sh" "$@" 2>&1)
status=$?
printf '%s\n' "$output"
if ! grep -q 'wine_probe: started' <<<"$output"; then
    echo "expect-failure: the program did not start under Wine" >&2
    exit 1
fi
if ((status == 0)); then
    echo "expect-failure: wine-run.sh passed a program that ended badly" >&2
    exit 1
fi
echo "expect-failure: wine-run.sh failed it with status $status"
