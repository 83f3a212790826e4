#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json: release (the default, into build/, with
# the binaries and the module in build/bin), debug, asan-ubsan or fuzz.
#   scripts/build.sh [--preset=NAME] [CMAKE ARGUMENTS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
preset=release
if [[ ${1:-} == --preset=* ]]; then
  preset=${1#--preset=}
  shift
fi
cd "$root"
# A build-fuzz/ configured from tests/fuzz alone is configured again from the fuzz preset.
fresh=()
if [ "$preset" = fuzz ] && [ -f build-fuzz/CMakeCache.txt ] &&
  ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" build-fuzz/CMakeCache.txt; then
  fresh=(--fresh)
fi
cmake --preset "$preset" "${fresh[@]}" "$@" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
