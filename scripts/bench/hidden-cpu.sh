#!/usr/bin/env bash
# The program's CPU time while its window is hidden by the page's close button, signed in and
# connected (tests/program/hidden_cpu.mjs), on its own X display without a window manager.
#
#   scripts/bench/hidden-cpu.sh [SECONDS (90)] [SETTLE_SECONDS (5)]
#
# Installs what is missing and builds the program and the stand-in first, like the other commands.
# Measures build/native/src/veldrix, or the build VELDRIX_PROGRAM names (against this checkout's
# stand-in of the service). The first line on standard output is the whole tree's share of one core.
set -euo pipefail
cd "$(dirname "$0")/../.."
# The set-up reports on stderr, so that standard output holds the measurement alone.
{
    bash scripts/deps.sh
    cmake --preset native
    cmake --build --preset native --target veldrix veldrix-service-standin
} >&2
exec xvfb-run -a -s "-screen 0 1280x800x24" node tests/program/hidden_cpu.mjs "$@"
