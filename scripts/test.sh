#!/usr/bin/env bash
# The test command: installs what is missing, checks the sources' layout, builds, starts a
# PostgreSQL server for the tests, runs every test with CTest, and stops the server however the
# run ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/format-check.sh"
fuzzdir="$root/build-fuzz"
if command -v clang++ >/dev/null && [ -f "$root/tests/fuzz/CMakeLists.txt" ]; then
  bash "$root/scripts/build.sh" --preset=fuzz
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
cd "$root"
# The run is the release test preset's (CMakePresets.json); a preset cannot know the machine's
# processors, so the jobs come here.
ctest --preset release -j "$(nproc)" "$@"
