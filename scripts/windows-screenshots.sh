#!/usr/bin/env bash
# The Windows build's pictures, under Wine on a virtual X display (Xvfb) with the regional
# settings of a Colombian desktop, saved into docs/images/:
#   windows-main-window.png   veltra-host.exe's window
#   windows-progreso.png      the progress window during a run
# Run after scripts/windows.sh (or a build of the windows-release preset).
# Usage: scripts/windows-screenshots.sh [OUTPUT_FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/docs/images}" && cd "${1:-$root/docs/images}" && pwd)
build="$root/build-windows"
[ -f "$build/bin/veltra-host.exe" ] || { echo "windows-screenshots: build the Windows side first" >&2; exit 1; }
work=$(mktemp -d /tmp/nmirbto-winshot.XXXXXX)
export WINEPREFIX="$work/wine"
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
wine() {
  LC_ALL=es_CO.UTF-8 xvfb-run -a -s "-screen 0 1600x1200x24" \
    "$root/scripts/windows-wine.sh" --path "$build/bin" "$@"
}
wine "$build/bin/nmirbto-demo-db.exe" --sqlite "$(winpath "$work/demo.sqlite")" --employees 40 \
  --months 3 --seed 7 --quiet
wine "$build/bin/veltra-host.exe" --db "$(winpath "$work/demo.sqlite")" --company 1 \
  --screenshot "$(winpath "$out/windows-main-window.png")"
mkdir "$work/guide"
wine "$build/tests/nmirbto-guide-shots.exe" "$(winpath "$work/demo.sqlite")" "$(winpath "$work/guide")"
cp "$work/guide/progreso.png" "$out/windows-progreso.png"
echo "windows-screenshots: $out/windows-main-window.png $out/windows-progreso.png"
