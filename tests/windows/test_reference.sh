#!/usr/bin/env bash
# The Windows batch host against the Linux one: over the same demo database, with the regional
# settings of a Colombian desktop, every report type writes, under Wine, the same files byte for
# byte as the Linux build writes (the header and lines pair, or the partner file), and ends with
# the same exit status.
# Usage: test_reference.sh LINUX_BIN_DIR WINDOWS_BIN_DIR WINE_WRAPPER
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
wine=$3
work=$(mktemp -d /tmp/nmirbto-reference.XXXXXX)
trap 'WINEPREFIX="$work/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "test_reference: $*" >&2; exit 1; }
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
for f in "$linux/nmirbto-export" "$linux/nmirbto-demo-db" "$windows/nmirbto-export.exe"; do
  [ -x "$f" ] || [ -f "$f" ] || fail "falta $f"
done

mkdir -m 700 "$work/run"
# Both read the regional settings from LC_ALL: Qt on Linux, Wine for the Windows user's locale.
linux_run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u VELTRA_PG_PASSWORD XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
    LC_ALL=es_CO.UTF-8 "$@"
}
# Each side with user folders of its own (connection, history), away from the other tests':
# the Windows side in a Wine prefix of its own, since Wine sets %APPDATA% and %LOCALAPPDATA%
# from its prefix whatever the environment says.
windows_run() { WINEPREFIX="$work/wine" LC_ALL=es_CO.UTF-8 "$wine" "$@"; }
linux_run "$linux/nmirbto-demo-db" --sqlite "$work/demo.sqlite" --employees 30 --months 2 \
  --seed 11 --quiet

# name | options | files written
cases=(
  "nomina|--prototype 1|2"
  "terceros|--prototype 1|2"
  "parafiscales||2"
  "seguridad-social||2"
  "provisiones||2"
  "registro-terceros||1"
)
for c in "${cases[@]}"; do
  IFS='|' read -r report options count <<<"$c"
  read -r -a extra <<<"$options"
  mkdir -p "$work/linux/$report" "$work/windows/$report"
  set +e
  linux_run "$linux/nmirbto-export" --db "$work/demo.sqlite" --company 1 --report "$report" \
    "${extra[@]}" --from 2024-12-01 --to 2024-12-31 --out "$work/linux/$report/$report.csv" \
    >"$work/linux/$report.out" 2>&1
  linux_status=$?
  windows_run "$windows/nmirbto-export.exe" --db "$(winpath "$work/demo.sqlite")" --company 1 \
    --report "$report" "${extra[@]}" --from 2024-12-01 --to 2024-12-31 \
    --out "$(winpath "$work/windows/$report/$report.csv")" >"$work/windows/$report.out" 2>&1
  windows_status=$?
  set -e
  [ "$linux_status" = "$windows_status" ] ||
    fail "$report: Linux terminó con $linux_status, Windows con $windows_status: $(cat "$work/windows/$report.out")"
  [ "$linux_status" -le 4 ] || fail "$report: terminó con $linux_status: $(cat "$work/linux/$report.out")"
  files=$(cd "$work/linux/$report" && ls)
  [ "$(echo "$files" | wc -l)" = "$count" ] || fail "$report: Linux no escribió sus $count archivos: $files"
  [ "$files" = "$(cd "$work/windows/$report" && ls)" ] ||
    fail "$report: Windows escribió $(cd "$work/windows/$report" && ls | tr '\n' ' ')en vez de $files"
  for f in $files; do
    cmp "$work/linux/$report/$f" "$work/windows/$report/$f" ||
      fail "$report: $f no es igual byte a byte"
  done
done
echo "test_reference: ${#cases[@]} reportes iguales byte a byte"
