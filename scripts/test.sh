#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts a PostgreSQL server for the tests,
# runs every test with CTest, and stops the server however the run ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
fuzzdir="$root/build-fuzz"
if command -v clang++ >/dev/null && [ -f "$root/tests/fuzz/CMakeLists.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$fuzzdir" -G Ninja >/dev/null
  cmake --build "$fuzzdir" -j "$(nproc)"
  bash "$root/scripts/build.sh" -DNMIRBTO_FUZZ_DIR="$fuzzdir/bin"
else
  bash "$root/scripts/build.sh"
fi
pgdir=$(mktemp -d /tmp/nmirbto-pg.XXXXXX)
trap 'bash "$root/scripts/pg.sh" stop "$pgdir"' EXIT
bash "$root/scripts/pg.sh" start "$pgdir"
# shellcheck disable=SC1091
source "$pgdir/env.sh"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
ctest --output-on-failure -j "$(nproc)" "$@"
