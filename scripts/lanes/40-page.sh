#!/usr/bin/env bash
# The page: type check, Vitest, the production build for Chromium 102, and the build in Debian's
# Chromium against the fake host (screenshots in test-artifacts/page/).
set -euo pipefail
cd "$(dirname "$0")/../../ui"
npm run --silent typecheck
npm run --silent test
npm run --silent build
npm run --silent e2e
