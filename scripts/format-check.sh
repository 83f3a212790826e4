#!/usr/bin/env bash
# Every tracked C++ source and header laid out as .clang-format says; names the files that are not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if ((${#files[@]})) && ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "format-check: run clang-format -i on the files above" >&2
  exit 1
fi
