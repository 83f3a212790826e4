#!/usr/bin/env bash
# The pictures of the README and of the user guide, kept current by running this after a change
# of a window: builds, makes a small demo database, and on a virtual X display (Xvfb) saves into
# docs/images/
#   main-window.png          veltra-host's window, as the README shows it
#   ventana-escala-2.png     the same on a screen that scales by 2 (QT_SCALE_FACTOR=2)
#   conexion.png, lista-prototipos.png, consulta-por-ejemplo.png, ventana-principal.png,
#   progreso.png, resultado.png, resultado-descuadre.png   the guide's steps
#   verificacion.png, totales.png, historial.png   the verification, totals and history windows
#   resultado-verificacion.png   the status panel with the verification's errors, under es_CO
#   resumen-espera.png           the wait while a month of two million movements is summarized
# Usage: scripts/screenshots.sh [OUTPUT_FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="${1:-$root/docs/images}"
bash "$root/scripts/build.sh" >/dev/null
bin="$root/build/bin"
work=$(mktemp -d /tmp/nmirbto-shot.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$bin/nmirbto-demo-db" --sqlite "$work/demo.sqlite" --employees 40 --months 3 --seed 7 --quiet
"$bin/nmirbto-demo-db" --sqlite "$work/millon.sqlite" --employees 80000 --months 1 --quiet
# The pictures' own folders: the person's settings and run history are neither read nor changed.
mkdir -p "$out" "$work/config" "$work/data" "$work/state" "$work/run"
chmod 700 "$work/run"
# A real X server, not the offscreen platform: the pictures are what a person's display shows.
# The regional settings of a Colombian desktop, as the guide's users have them.
xvfb() {
  env XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" \
    XDG_RUNTIME_DIR="$work/run" LC_ALL=C.UTF-8 \
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" "$@"
}
xvfb "$bin/veltra-host" --db "$work/demo.sqlite" --company 1 --screenshot "$out/main-window.png"
QT_SCALE_FACTOR=2 xvfb "$bin/veltra-host" --db "$work/demo.sqlite" --company 1 \
  --screenshot "$out/ventana-escala-2.png"
xvfb "$root/build/tests/nmirbto-guide-shots" "$work/demo.sqlite" "$out" "$work/millon.sqlite"
xvfb "$root/build/tests/nmirbto-review-shots" "$work/demo.sqlite" "$out"
echo "screenshots: $out"
