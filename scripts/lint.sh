#!/usr/bin/env bash
# The lint: clang-tidy (Debian's) with the checks of .clang-tidy over every source of the project
# in the compile database of build/. A finding fails the command, naming the file and the check.
#   scripts/lint.sh [FILE...]     (by default every .cpp of the project)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cd "$root"
# The compile database comes with the configuration; a build/ configured without it is given it.
if [ ! -f build/compile_commands.json ]; then
  cmake --preset release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
# Qt's generated sources (moc, resources) must exist before they are read.
cmake --build build -j "$(nproc)" >/dev/null
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' | grep -E '^(platform|module|apps|db|tests|bench|scripts)/' |
    grep -v '^tests/fuzz/')
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if run-clang-tidy -p build -quiet -j "$(nproc)" "${files[@]/#/$root/}" >"$log" 2>&1; then
  echo "lint: ${#files[@]} files, no findings"
  exit 0
fi
# One line a finding, without the terminal's colours and the path of the checkout.
sed -e 's/\x1b\[[0-9;]*m//g' -e "s|$root/||" "$log" | grep -E '(warning|error):' | sort -u >&2 ||
  cat "$log" >&2
echo "lint: findings above (fix them, or suppress one with NOLINT and the reason)" >&2
exit 1
