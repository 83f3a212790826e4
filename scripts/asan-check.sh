#!/usr/bin/env bash
# The sanitizer build: everything (libveltra, the module, the hosts and the tests) compiled with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (the asan-ubsan preset), then
# the end-to-end suite run with LeakSanitizer on, against a PostgreSQL server of its own. A leak,
# any memory error or any undefined behaviour fails the test that showed it.
#   scripts/asan-check.sh [CTEST ARGUMENTS...]      (default: the e2e label)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-asan"
bash "$root/scripts/build.sh" --preset=asan-ubsan
pgdir=$(mktemp -d /tmp/nmirbto-asan-pg.XXXXXX)
trap 'bash "$root/scripts/pg.sh" stop "$pgdir"' EXIT
bash "$root/scripts/pg.sh" start "$pgdir"
# shellcheck disable=SC1091
source "$pgdir/env.sh"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
cd "$out"
if [ $# -eq 0 ]; then set -- -L e2e; fi
ctest --output-on-failure -j "$(nproc)" "$@"
