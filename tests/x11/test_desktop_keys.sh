#!/usr/bin/env bash
# veltra-host on a real X server (Xvfb) under a window manager (openbox), driven by the key
# presses and clicks a person makes, sent by xdotool: on a month of two million movements, the
# wait while the summary is read and Esc stopping it (nothing written, the keyboard back on
# Aceptar), and the window closed with Alt+F4 during a run (No goes on and writes the pair; Sí
# stops, keeps the old pair and closes).
#   tests/x11/test_desktop_keys.sh BUILD_BIN_FOLDER
set -euo pipefail
bin=$(cd "$1" && pwd)
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "x11: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
work=$(mktemp -d /tmp/nmirbto-x11.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/run" "$work/config" "$work/data" "$work/out"
chmod 700 "$work/run"
fail() {
  echo "x11: FAIL: $*" >&2
  for w in $(visible '.'); do
    echo "x11:   window shown: $(xdotool getwindowname "$w"); $(xdotool getwindowgeometry "$w" | tr '\n' ' ')" >&2
  done
  exit 1
}

"$bin/nmirbto-demo-db" --sqlite "$work/dos-millones.sqlite" --employees 80000 --months 1 --quiet

# A display of its own: Xvfb writes the number it took.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 3>"$work/display" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
# Waits up to $2 tenths of a second until the shell test $1 holds.
until_true() {
  local i
  for ((i = 0; i < $2; ++i)); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

host_pid=
start_host() {
  env XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/data" \
    XDG_RUNTIME_DIR="$work/run" \
    LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb \
    "$bin/veltra-host" --db "$work/dos-millones.sqlite" --company 1 >"$work/host.log" 2>&1 &
  host_pid=$!
  pids+=("$host_pid")
  until_true '[ -n "$(visible "^Interfaz Contable Brivanta - SAP$")" ]' 100 ||
    fail "the window did not show"
  main=$(visible "^Interfaz Contable Brivanta - SAP$" | head -1)
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
}
# A click at the main window's point (the form's fixed layout under the menu bar).
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep 0.2; }
type_into() {
  click "$1" "$2"
  xdotool key --clearmodifiers End shift+Home BackSpace
  xdotool type --delay 20 "$3"
  xdotool key Tab
  sleep 0.2
}
# Nómina of December 2024 with prototype 1, and the preview through the query editor.
fill_december() {
  click 40 67
  type_into 57 125 01/12/2024
  type_into 169 125 31/12/2024
  type_into 285 125 1
  open_preview
}
# Consultar, and Enter in the query editor.
open_preview() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  click 188 369
  until_true '[ -n "$(visible "^Consulta por Ejemplo$")" ]' 50 || fail "no query editor"
  xdotool key Return
  until_true '[ -z "$(visible "^Consulta por Ejemplo$")" ]' 600 || fail "the preview did not open"
  # The count of a long preview may show its own wait.
  sleep 0.3
  until_true '[ "$(windows_titled "Interfaz Contable Brivanta - SAP")" -eq 1 ]' 600 ||
    fail "the preview's count did not end"
  sleep 0.5
}
windows_titled() { visible "^$1$" | wc -l; }
# The save dialog, by its title in Spanish.
save_dialog() { visible '^Guardar como$'; }

# 1. The long summary: its window shows while it reads, Esc stops it; no save dialog, no file,
# nothing recorded; Space then runs Aceptar again, so the keyboard was on it.
start_host
fill_december
click 79 369
until_true '[ "$(windows_titled "Interfaz Contable Brivanta - SAP")" -ge 2 ]' 300 ||
  fail "no wait while the summary is read"
xdotool key Escape
until_true '[ "$(windows_titled "Interfaz Contable Brivanta - SAP")" -eq 1 ]' 50 ||
  fail "Esc did not stop the summary"
sleep 1
[ "$(windows_titled "Interfaz Contable Brivanta - SAP")" -eq 1 ] || fail "a window after the stop"
[ -z "$(ls "$work/out")" ] || fail "files written after a stop"
[ ! -e "$work/data/veltra/historial.sqlite" ] || fail "a stopped run was recorded"
xdotool key space
until_true '[ "$(windows_titled "Interfaz Contable Brivanta - SAP")" -ge 2 ]' 300 ||
  fail "Space did not press Aceptar: the keyboard is not on it"
xdotool key Escape
until_true '[ "$(windows_titled "Interfaz Contable Brivanta - SAP")" -eq 1 ]' 50 ||
  fail "Esc did not stop the second summary"
echo "x11: the long summary waits, stops with Esc, the keyboard back on Aceptar"

# 2. Alt+F4 during the run: the question; No goes on to the files.
printf 'contenido anterior\r\n' >"$work/old"
run_until_progress() {
  cp "$work/old" "$work/out/$1"
  cp "$work/old" "$work/out/ENCABEZADO_$1"
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  click 79 369
  # The save dialog, once the summary is read: the full name, then Enter.
  until_true '[ "$(windows_titled "Interfaz Contable Brivanta - SAP")" -le 1 ] &&
              [ -n "$(save_dialog)" ]' 600 || fail "no save dialog"
  sleep 0.5
  xdotool type --delay 10 "$work/out/$1"
  xdotool key Return
  until_true '[ -n "$(visible "^Información del Proceso$")" ]' 100 || fail "no progress window"
  sleep 0.5
}
alt_f4_main() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers alt+F4
}
# A box above the main window (the question, a closing box): of its title, not the main window.
box() { visible "^Interfaz Contable Brivanta - SAP$" | grep -vx "$main" | head -1 || true; }
# Waits for a box (up to $3 tenths), answers it with the keys $1; $2 says which box.
answer_box() {
  until_true '[ -n "$(box)" ]' "$3" || fail "no box: $2"
  local id
  id=$(box)
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  sleep 0.2
  xdotool key --clearmodifiers "$1"
  # That box goes (another may come after it).
  until_true '! visible "^Interfaz Contable Brivanta - SAP$" | grep -qx "$id"' 100 ||
    fail "the box stayed: $2"
}
run_until_progress "no.csv"
alt_f4_main
answer_box alt+n "the question when closing during the run" 100
# The run goes on to its closing box, which Enter closes.
answer_box Return "the closing box of the run" 3000
kill -0 "$host_pid" 2>/dev/null || fail "No closed the program"
[ "$(head -c 9 "$work/out/no.csv")" = "RecordKey" ] || fail "No: the lines were not written"
[ "$(head -c 9 "$work/out/ENCABEZADO_no.csv")" = "RecordKey" ] || fail "No: no header written"
echo "x11: Alt+F4 during a run asks; No lets it write its files"
# The verification opened by itself (the demo's key-99 warning), above the main window: Esc.
until_true '[ -n "$(visible "^Verificación$")" ]' 300 || fail "no verification window"
xdotool windowactivate --sync "$(visible "^Verificación$" | head -1)" >/dev/null 2>&1 || true
xdotool key Escape
until_true '[ -z "$(visible "^Verificación$")" ]' 50 || fail "Esc did not close the verification"

# 3. Sí: stopped as Detener Proceso does, the old pair kept, nothing more recorded, then closed.
recorded() { sqlite3 -cmd '.timeout 10000' "$work/data/veltra/historial.sqlite" 'SELECT count(*) FROM corridas'; }
before=$(recorded)
open_preview # a run's end closes the preview
run_until_progress "si.csv"
alt_f4_main
answer_box alt+s "the question when closing during the run" 100
# The stopped run's closing box, then the window closes.
answer_box Return "the closing box of the stopped run" 600
until_true '! kill -0 "$host_pid" 2>/dev/null' 100 || fail "Sí did not close the program"
cmp -s "$work/old" "$work/out/si.csv" || fail "Sí: the old lines were replaced"
cmp -s "$work/old" "$work/out/ENCABEZADO_si.csv" || fail "Sí: the old header was replaced"
[ "$(recorded)" = "$before" ] || fail "Sí: the stopped run was recorded"
echo "x11: Sí stops the run, keeps the old pair and closes"
