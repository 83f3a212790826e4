#!/usr/bin/env bash
# Runs one Windows program under Wine: CTest's emulator for the cross-built tests, and the
# Windows scripts' way to start the built programs.
#   scripts/windows-wine.sh [--path FOLDER]... PROGRAM.exe [ARGUMENTS...]
# --path puts a folder of DLLs on the program's path (the build's bin folder, for the tests).
# The Wine prefix is $WINEPREFIX (made on first use). The third-party DLLs (Qt, libpq, OpenSSL,
# SQLite, the MinGW runtime) are found through $NMIRBTO_WINDOWS_DEPS/bin, Qt's plugins beside it.
#
# Wine's server outlives the programs it serves. Started by the first program, it would inherit
# that program's output, and CTest waits for every holder of a test's output to close it: each
# test would then last as long as the server lingers after it. So the server is started here
# first, once per prefix, persistent and with its output closed, under a lock that it does not
# inherit (flock -o), so that it never holds the lock either.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Debian's wine64 keeps its programs in its own folder.
export PATH=/usr/lib/wine:$PATH
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/nmirbto/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No .NET or Gecko installers, no menu entries written into the home folder.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
while [ "${1:-}" = --path ]; do
  export WINEPATH="$(winpath "$2")${WINEPATH:+;$WINEPATH}"
  shift 2
done
# The programs' own DLLs sit beside them; the third-party ones in one folder on the path, unless
# NMIRBTO_WINE_BARE is set (installed programs, which must find everything beside themselves).
if [ -z "${NMIRBTO_WINE_BARE:-}" ]; then
  deps=${NMIRBTO_WINDOWS_DEPS:-$(bash "$root/scripts/windows-deps.sh" --prefix)}
  export WINEPATH="$(winpath "$deps/bin")${WINEPATH:+;$WINEPATH}"
  export QT_PLUGIN_PATH=${QT_PLUGIN_PATH:-$(winpath "$deps/plugins")}
fi

mkdir -p "$(dirname "$WINEPREFIX")"
lock="$WINEPREFIX.lock"
flock -o "$lock" bash -c '
  wineserver -p </dev/null >/dev/null 2>&1
  if [ ! -f "$WINEPREFIX/.nmirbto-ready" ]; then
    wine64 wineboot -i </dev/null >/dev/null 2>&1
    touch "$WINEPREFIX/.nmirbto-ready"
  fi'
# Programs that Wine starts on a program's behalf (its desktop, its services) outlive it and would
# hold its output open too: the program writes into files of its own, passed on when it ends.
out=$(mktemp /tmp/nmirbto-wine.XXXXXX)
err=$(mktemp /tmp/nmirbto-wine.XXXXXX)
trap 'rm -f "$out" "$err"' EXIT
status=0
wine64 "$@" >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
exit "$status"
