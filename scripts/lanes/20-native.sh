#!/usr/bin/env bash
# Native build and its GoogleTest suites.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset native
cmake --build --preset native
ctest --preset native
