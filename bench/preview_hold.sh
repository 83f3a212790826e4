#!/usr/bin/env bash
# How long a preview left open in veltra-host holds the payroll's writers off: on a display of its
# own (Xvfb), veltra-host opens a month database, «Consultar» and «Aceptar» are pressed (xdotool),
# and a payroll writer (sqlite3, BEGIN IMMEDIATE, an UPDATE, COMMIT) starts 1 s later; the figure
# is the time from the writer's start to its commit. Not a test: nothing here runs under CTest.
#
#   bash bench/preview_hold.sh [--employees N] [--repeat R] [--timeout S]
#
# --employees N  employees of company 1 (default 80000: 2,000,000 movements in the month, and
#                400,000 more of company 2)
# --repeat R     rounds (default 3)
# --timeout S    the writer's busy timeout (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
employees=80000
repeat=3
timeout=60
while (($#)); do
  case $1 in
    --employees) employees=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    *) echo "preview_hold.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
for tool in Xvfb xdotool sqlite3; do
  command -v "$tool" >/dev/null || { echo "preview_hold.sh: $tool is not installed" >&2; exit 2; }
done
work=$(mktemp -d /tmp/nmirbto-hold.XXXXXX)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
month=$(date +%Y-%m)
db=$work/nomina.sqlite
"$bin/nmirbto-demo-db" --sqlite "$db" --employees "$employees" --months 1 --to-month "$month" \
  >/dev/null
display=:$((200 + $$ % 300))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
find_window() {
  local id=""
  for _ in $(seq 200); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.05
  done
  echo "$id"
}
for round in $(seq "$repeat"); do
  "$bin/veltra-host" --db "$db" --company 1 >/dev/null 2>&1 &
  host=$!
  pids+=($host)
  window=$(find_window 'Interfaz Contable')
  sleep 1
  xdotool windowfocus --sync "$window"
  xdotool key --window "$window" alt+c
  editor=$(find_window 'Consulta por Ejemplo')
  xdotool key --window "$editor" alt+a
  sleep 1
  start=$(date +%s.%N)
  if sqlite3 "$db" ".timeout $((timeout * 1000))" \
    "BEGIN IMMEDIATE; UPDATE GN_EMPRE SET NOM_EMPR = NOM_EMPR; COMMIT;" 2>/dev/null; then
    result=committed
  else
    result="not committed (database is locked)"
  fi
  end=$(date +%s.%N)
  printf 'round %d: the writer %s %.2f s after its start\n' "$round" "$result" \
    "$(echo "$end - $start" | bc)"
  kill "$host" 2>/dev/null || true
  wait "$host" 2>/dev/null || true
done
