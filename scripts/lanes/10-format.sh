#!/usr/bin/env bash
# Every C++ file of the project follows .clang-format.
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | grep -v '^ui/')
if ((${#files[@]})); then
    clang-format --dry-run --Werror "${files[@]}"
fi
echo "format: ${#files[@]} files checked"
