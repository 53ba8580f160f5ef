#!/usr/bin/env bash
# The one test command: installs what is missing, builds every lane and runs every test.
# Each lane is a script in scripts/lanes, run in name order; every lane runs even after one fails.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh || exit 1

failed=()
for lane in scripts/lanes/*.sh; do
    name=$(basename "$lane" .sh)
    echo "==== lane $name"
    if bash "$lane"; then
        echo "==== lane $name: passed"
    else
        echo "==== lane $name: FAILED"
        failed+=("$name")
    fi
done
if ((${#failed[@]})); then
    echo "failed lanes: ${failed[*]}"
    exit 1
fi
echo "all lanes passed"
