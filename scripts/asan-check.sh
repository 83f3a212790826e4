#!/usr/bin/env bash
# The sanitizer build: everything (libveltra, the module, the hosts and the tests) compiled with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (the asan-ubsan preset), then
# the end-to-end suite run with LeakSanitizer on, against a PostgreSQL server of its own. A leak,
# any memory error or any undefined behaviour fails the test that showed it.
#   scripts/asan-check.sh [CTEST ARGUMENTS...]      (default: the e2e label)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" --preset=asan-ubsan
pgdir=$(mktemp -d /tmp/nmirbto-asan-pg.XXXXXX)
trap 'bash "$root/scripts/pg.sh" stop "$pgdir"' EXIT
bash "$root/scripts/pg.sh" start "$pgdir"
# shellcheck disable=SC1091
source "$pgdir/env.sh"
export QT_QPA_PLATFORM=offscreen
cd "$root"
# The sanitizers' options are the test preset's (CMakePresets.json): asan-ubsan-e2e by default,
# asan-ubsan (every test) with the arguments given.
preset=asan-ubsan
if [ $# -eq 0 ]; then preset=asan-ubsan-e2e; fi
ctest --preset "$preset" -j "$(nproc)" "$@"
