#!/usr/bin/env bash
# The Windows build, whole: installs what is missing, builds the third-party part once into its
# cache (scripts/windows-deps.sh), configures and builds the windows-release preset into
# build-windows/, makes the installer and the zip, and runs the Windows tests under Wine with a
# throw-away PostgreSQL server that Wine reaches over 127.0.0.1. Leaves
#   build-windows/cnmirbto-<version>-setup.exe
#   build-windows/cnmirbto-<version>-windows.zip
# Arguments go to ctest (e.g. -R exports). The reference test holds the Windows build's files
# against the Linux build's (build/, which this brings up to date first).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
step() { printf 'windows: %s (%s s)\n' "$1" "$(($(date +%s) - started))" >&2; }
started=$(date +%s)
bash scripts/setup.sh --windows
NMIRBTO_WINDOWS_DEPS=$(bash scripts/windows-deps.sh | tail -1)
export NMIRBTO_WINDOWS_DEPS
step "third-party part: $NMIRBTO_WINDOWS_DEPS"
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release -j "$(nproc)"
step "built"
bash scripts/windows-package.sh build-windows build-windows >/dev/null
step "packaged: build-windows/cnmirbto-*-setup.exe, build-windows/cnmirbto-*-windows.zip"
bash scripts/build.sh >/dev/null
step "Linux build up to date"

pgdir=$(mktemp -d /tmp/nmirbto-pg.XXXXXX)
export WINEPREFIX="$root/build-windows/wine"
cleanup() {
  bash "$root/scripts/pg.sh" stop "$pgdir"
  # The persistent Wine server of the tests' prefix ends with them.
  WINEPREFIX="$WINEPREFIX" /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
bash scripts/pg.sh start "$pgdir"
# shellcheck disable=SC1091
source "$pgdir/env.sh"
# Windows' libpq has no Unix sockets: the tests reach the server over loopback, where every role
# signs in with a password, the administrator's too; its password is in a password file that
# names that role alone.
admin_password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
runuser_psql=(/usr/lib/postgresql/15/bin/psql -h "$VELTRA_TEST_PG_HOST" -p "$VELTRA_TEST_PG_PORT"
  -U postgres -d postgres -qAt -v ON_ERROR_STOP=1)
if [ "$(id -u)" -eq 0 ]; then runuser_psql=(runuser -u postgres -- "${runuser_psql[@]}"); fi
"${runuser_psql[@]}" -c "ALTER ROLE postgres PASSWORD '$admin_password'" >/dev/null
printf '127.0.0.1:%s:*:postgres:%s\n' "$VELTRA_TEST_PG_PORT" "$admin_password" >"$pgdir/pgpass.conf"
chmod 600 "$pgdir/pgpass.conf"
pgpass=${pgdir//\//\\}
export VELTRA_TEST_PG_HOST=127.0.0.1 PGPASSFILE="Z:$pgpass\\pgpass.conf"
# The TLS server's authorities, as Windows names files of the Linux side.
if [ -n "${VELTRA_TEST_PG_TLS_CA:-}" ]; then
  VELTRA_TEST_PG_TLS_CA="Z:${VELTRA_TEST_PG_TLS_CA//\//\\}"
  VELTRA_TEST_PG_TLS_OTHER_CA="Z:${VELTRA_TEST_PG_TLS_OTHER_CA//\//\\}"
  export VELTRA_TEST_PG_TLS_CA VELTRA_TEST_PG_TLS_OTHER_CA
fi
# The tests' Wine prefix and its server, made once before the tests list themselves.
scripts/windows-wine.sh cmd /c exit >/dev/null
# A test program under Wine has now and then (about one in a thousand, on a loaded machine) ended
# at once, with no output at all; a failed test is run once more, and CTest's log keeps both.
# Those that needed the second run are named at the end, so that a pattern is seen, not hidden.
log="$pgdir/ctest.log"
ctest --preset windows-release -j "$(nproc)" "$@" | tee "$log"
retried=$(sed -n 's/^.*Test *#[0-9]*: \([^ ]*\) .*\*\*\*\(Failed\|Exception\|Timeout\).*$/\1/p' "$log" |
  sort -u | paste -sd ' ' -)
if [ -n "$retried" ]; then
  step "passed on a second run: $retried"
fi
step "Wine suite passed"
