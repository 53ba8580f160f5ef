#!/usr/bin/env bash
# The whole program: the real executable under Xvfb with a window manager and a tray, driven by
# puppeteer-core over the web engine's remote-debugging port on 127.0.0.1 and by the X server's
# own pointer and keyboard input. Keeps a screenshot in test-artifacts/program/.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --build --preset native --target veldrix
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    openbox >/dev/null 2>&1 &
    trayer --edge top --SetDockType true --expand false --widthtype pixel --width 80 >/dev/null 2>&1 &
    sleep 1
    node --test --test-concurrency=1 tests/program/'
