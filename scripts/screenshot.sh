#!/usr/bin/env bash
# Picture of veltra-host's window for the README: builds, makes a small demo database, shows the
# module's main window on a virtual X display (Xvfb) and saves it as docs/images/main-window.png.
# Usage: scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="${1:-$root/docs/images/main-window.png}"
bash "$root/scripts/build.sh" >/dev/null
bin="$root/build/bin"
work=$(mktemp -d /tmp/nmirbto-shot.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$bin/nmirbto-demo-db" --sqlite "$work/demo.sqlite" --employees 40 --months 3 --seed 7 >/dev/null
mkdir -p "$(dirname "$out")"
# A real X server, not the offscreen platform: the picture is what a person's display shows.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  "$bin/veltra-host" --db "$work/demo.sqlite" --company 1 --screenshot "$out"
echo "screenshot: $out"
