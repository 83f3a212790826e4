#!/usr/bin/env bash
# Ctrl+C in the middle of a run of the Windows batch host (Wine turns SIGINT into the console's
# Ctrl+C): the run ends with the system's status for an interrupt, never 0, the old pair stays byte
# for byte, and the lines file it was writing is gone.
# Usage: test_interrupt.sh WINDOWS_BIN_DIR WINE_WRAPPER
set -euo pipefail
bin=$(cd "$1" && pwd)
wine=$2
work=$(mktemp -d /tmp/nmirbto-interrupt.XXXXXX)
# A Wine prefix of its own, so that the console event of the interrupt can reach no program of
# the tests that run beside this one in the shared prefix.
export WINEPREFIX="$work/wine"
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "test_interrupt: $*" >&2; exit 1; }
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }

"$wine" "$bin/nmirbto-demo-db.exe" --sqlite "$(winpath "$work/demo.sqlite")" --employees 3000 \
  --months 12 --seed 5 --quiet >/dev/null 2>&1 || fail "no se pudo hacer la base de demostración"
mkdir "$work/out"
printf 'encabezado viejo\r\n' >"$work/out/ENCABEZADO_nomina.csv"
printf 'lineas viejas\r\n' >"$work/out/nomina.csv"
cp "$work/out/ENCABEZADO_nomina.csv" "$work/out/nomina.csv" "$work/"

"$wine" "$bin/nmirbto-export.exe" --db "$(winpath "$work/demo.sqlite")" --company 1 \
  --report nomina --prototype 1 --from 2024-01-01 --to 2024-12-31 \
  --out "$(winpath "$work/out/nomina.csv")" >"$work/run.out" 2>&1 &
job=$!
# Interrupted while it writes its lines, once its hidden lines file is there.
for _ in $(seq 1 600); do
  compgen -G "$work/out/.nmirbto-lineas-*" >/dev/null && break
  kill -0 "$job" 2>/dev/null || fail "terminó antes de escribir: $(cat "$work/run.out")"
  sleep 0.1
done
compgen -G "$work/out/.nmirbto-lineas-*" >/dev/null || fail "no empezó a escribir las líneas"
pids=$(pgrep -f "nmirbto-export.exe.*$(basename "$work")" || true)
[ -n "$pids" ] || fail "no se halló el proceso"
kill -INT $pids
set +e
wait "$job"
status=$?
set -e
# STATUS_CONTROL_C_EXIT (0xC000013A), whose low byte is what Wine's process returns.
[ "$status" = 58 ] || fail "terminó con $status, no con el estado de una interrupción: $(cat "$work/run.out")"
cmp "$work/ENCABEZADO_nomina.csv" "$work/out/ENCABEZADO_nomina.csv" || fail "cambió el encabezado"
cmp "$work/nomina.csv" "$work/out/nomina.csv" || fail "cambiaron las líneas"
left=$(ls -A "$work/out" | tr '\n' ' ')
[ "$left" = "ENCABEZADO_nomina.csv nomina.csv " ] || fail "quedó en la carpeta: $left"
echo "test_interrupt: interrumpida con el estado 58; el par anterior sigue igual"
