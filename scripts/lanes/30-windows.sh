#!/usr/bin/env bash
# Windows cross build with mingw-w64; ctest runs its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/wine-env.sh
wine_prepare_prefix
cmake --preset windows
cmake --build --preset windows
ctest --preset windows
