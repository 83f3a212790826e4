#!/usr/bin/env bash
# The example units of the monthly job, as a person copies them: systemd's own check finds nothing
# in them; the timer fires once a month, on the first weekday; and the service's command line,
# run as systemd would run it (its $$ and %% read, the credential as libpq's password file, the
# working folder and the saved connection of its user), writes the month before and says so in a
# JSON document on standard output; run again, it writes nothing and ends with the status that
# SuccessExitStatus= takes as done. The clock is the only stand-in: "today" is in January 2025,
# so that the month before is the demo database's December 2024.
# Usage: test_systemd.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
units="$root/packaging/systemd"
service="$units/nmirbto-export-mensual.service"
timer="$units/nmirbto-export-mensual.timer"
work=$(mktemp -d /tmp/nmirbto-systemd.XXXXXX)
pg_ready=false
cleanup() {
  if $pg_ready; then admin_sql "DROP DATABASE IF EXISTS nomina_mensual" "DROP ROLE IF EXISTS mensual" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "test_systemd: $*" >&2; exit 1; }
admin_sql() {
  local args=()
  for statement in "$@"; do args+=(-c "$statement"); done
  PGOPTIONS="-c client_min_messages=warning" psql -h "$VELTRA_TEST_PG_HOST" -p "$VELTRA_TEST_PG_PORT" \
    -U "$VELTRA_TEST_PG_ADMIN" -d postgres -qAt -v ON_ERROR_STOP=1 "${args[@]}" >/dev/null
}

# systemd's check, which also reads the timer's service beside it.
verified=$(systemd-analyze verify --man=no "$service" "$timer" 2>&1) ||
  fail "systemd-analyze verify falló: $verified"
[ -z "$verified" ] || fail "systemd-analyze verify informa: $verified"

# The batch host's manual shows both units as they are: each setting of theirs is a line of it
# (a line continued with a backslash there is one line here).
manual=$(sed 's/\\-/-/g; s/\\e/\\/g; s/^[ ]*//' "$root/docs/nmirbto-export.1" |
  awk '/\\$/ { sub(/\\$/, ""); pending = pending $0; next } { print pending $0; pending = "" }')
for unit in "$service" "$timer"; do
  while IFS= read -r setting; do
    grep -q -F -x -- "$setting" <<<"$manual" ||
      fail "nmirbto-export(1) no muestra $(basename "$unit") como es: falta $setting"
  done < <(grep -v -E '^(#|$|\[Unit\]|\[Service\]|\[Timer\]|\[Install\]|Description=|Documentation=)' "$unit")
done

value() { sed -n "s/^$1=//p" "$2"; }
[ "$(value Type "$service")" = oneshot ] || fail "el servicio no es oneshot"
[ "$(value Persistent "$timer")" = true ] || fail "el temporizador no alcanza los meses perdidos"
credential=$(value LoadCredential "$service")
[[ $credential == pgpass:/* ]] || fail "sin LoadCredential=pgpass:ARCHIVO: $credential"
grep -qx 'Environment=PGPASSFILE=%d/pgpass' "$service" || fail "la credencial no llega a libpq"

# The timer's next 36 elapses: every month from the next one on, once, on its first weekday.
mapfile -t calendars < <(value OnCalendar "$timer")
((${#calendars[@]} > 0)) || fail "el temporizador no tiene OnCalendar="
systemd-analyze calendar --iterations=36 "${calendars[@]}" |
  sed -n 's/^.*\(Next elapse\|Iter\. #[0-9]*\): [A-Za-z]* \([0-9-]*\) .*$/\2/p' >"$work/elapses"
python3 - "$work/elapses" <<'PY' || fail "el temporizador no da el primer día hábil de cada mes"
import datetime, sys
days = sorted({datetime.date.fromisoformat(l.strip()) for l in open(sys.argv[1]) if l.strip()})
assert len(days) >= 36, days
first = days[0]
months, bad = {}, []
for d in days:
    months.setdefault((d.year, d.month), []).append(d)
# The months wholly covered by the iterations of every expression: the first 24 after the first.
y, m = first.year, first.month
for _ in range(24):
    want = datetime.date(y, m, 1)
    while want.weekday() >= 5:
        want += datetime.timedelta(days=1)
    got = months.get((y, m), [])
    if got != [want]:
        bad.append(f"{y}-{m:02}: {got} en vez de {want}")
    y, m = (y + 1, 1) if m == 12 else (y, m + 1)
for b in bad:
    print("test_systemd:", b, file=sys.stderr)
sys.exit(1 if bad else 0)
PY

# The command line as systemd passes it to /bin/sh: "$$" is "$" and "%%" is "%".
exec_start=$(value ExecStart "$service")
[[ $exec_start == "/bin/sh -c '"*"'" ]] || fail "ExecStart no es /bin/sh -c '...': $exec_start"
script=${exec_start#"/bin/sh -c '"}
script=${script%"'"}
script=${script//\$\$/\$}
script=${script//%%/%}
for option in --no-duplicate --json; do
  [[ $script == *" $option"* ]] || fail "el servicio no lleva $option"
done
success=$(value SuccessExitStatus "$service")

# The clock of January 2025, for date's one question about today.
mkdir -p "$work/clock"
cat >"$work/clock/date" <<'SH'
#!/bin/sh
[ "$*" = "+%Y-%m-01" ] && { echo 2025-01-01; exit; }
exec /bin/date "$@"
SH
chmod +x "$work/clock/date"

# The service's user: a home with the saved connection, the working folder, the credential.
home="$work/home" sap="$work/sap" credentials="$work/credentials"
mkdir -p "$home/.config/veltra" "$sap" "$credentials"
chmod 700 "$credentials"
"$build/bin/nmirbto-demo-db" --sqlite "$work/nomina.sqlite" --employees 40 --months 12 --seed 5 --quiet
if [ -n "${VELTRA_TEST_PG_HOST:-}" ] && [ -n "${VELTRA_TEST_PG_ADMIN:-}" ] && command -v psql >/dev/null; then
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  pg_ready=true
  admin_sql "DROP DATABASE IF EXISTS nomina_mensual" "DROP ROLE IF EXISTS mensual" \
    "CREATE ROLE mensual LOGIN PASSWORD '$password'" \
    "CREATE DATABASE nomina_mensual OWNER mensual TEMPLATE template0 ENCODING 'UTF8'"
  VELTRA_PG_PASSWORD="$password" "$build/bin/nmirbto-demo-db" --postgresql --pg-host "$VELTRA_TEST_PG_HOST" \
    --pg-port "$VELTRA_TEST_PG_PORT" --pg-db nomina_mensual --pg-user mensual --employees 40 \
    --months 12 --seed 5 --quiet
  printf '%s:%s:nomina_mensual:mensual:%s\n' "$VELTRA_TEST_PG_HOST" "$VELTRA_TEST_PG_PORT" "$password" \
    >"$credentials/pgpass"
  printf '[Conexion]\nMotor=postgresql\nServidor=%s:%s\nBaseDeDatos=nomina_mensual\nUsuario=mensual\nEmpresa=1\n' \
    "$VELTRA_TEST_PG_HOST" "$VELTRA_TEST_PG_PORT" >"$home/.config/veltra/conexion.ini"
  engine=postgresql
else
  echo "test_systemd: sin servidor PostgreSQL de prueba, la corrida va sobre SQLite"
  : >"$credentials/pgpass"
  printf 'Motor=sqlite\nArchivo=%s\nEmpresa=1\n' "$work/nomina.sqlite" >"$home/.config/veltra/conexion.ini"
  engine=sqlite
fi
chmod 600 "$credentials/pgpass" "$home/.config/veltra/conexion.ini"

# As systemd runs a service: no terminal, no display, only the unit's environment.
mkdir -m 700 "$work/run"
service_run() {
  (cd "$sap" && env -i PATH="$work/clock:$build/bin:/usr/bin:/bin" HOME="$home" LANG=C.UTF-8 \
     XDG_RUNTIME_DIR="$work/run" CREDENTIALS_DIRECTORY="$credentials" \
     PGPASSFILE="$credentials/pgpass" /bin/sh -c "$script" </dev/null >"$work/stdout" 2>"$work/stderr")
}
check() {
  /usr/bin/python3 "$root/tests/install/check_json.py" "$root/docs/nmirbto-export.schema.json" \
    "$work/stdout" "$1" || fail "el documento JSON de la corrida no vale: $(cat "$work/stdout")"
}
field() { /usr/bin/python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print(eval(sys.argv[2]))" "$work/stdout" "$1"; }

status=0
service_run || status=$?
[ "$status" -eq 0 ] || fail "el servicio terminó con $status: $(cat "$work/stderr")"
check 0
[ -s "$sap/nomina-2024-12-01.csv" ] && [ -s "$sap/ENCABEZADO_nomina-2024-12-01.csv" ] ||
  fail "el servicio no escribió diciembre de 2024: $(ls "$sap")"
[ "$(field 'd["period"]["from"] + " " + d["period"]["to"]')" = "2024-12-01 2024-12-31" ] ||
  fail "el servicio no tomó el mes anterior: $(field 'd["period"]')"
[ "$(field 'd["database"]["engine"]')" = "$engine" ] || fail "otra base de datos: $(field 'd["database"]')"
[ "$(field 'd["totals"]["balanced"]')" = True ] || fail "el asiento no cuadra: $(field 'd["totals"]')"
if grep -q -F "${password:-no password}" "$work/stdout" "$work/stderr"; then fail "la salida trae la contraseña"; fi

# Again, as Persistent= does after a missed month: the month is there, nothing is written.
before=$(sha256sum "$sap"/*.csv)
status=0
service_run || status=$?
[ "$status" -eq 5 ] || fail "la segunda corrida terminó con $status, no 5: $(cat "$work/stderr")"
check 5
[ "$(field 'd["duplicate"]["stopped"]')" = True ] || fail "sin el aviso de duplicado: $(cat "$work/stdout")"
[ "$(sha256sum "$sap"/*.csv)" = "$before" ] || fail "la segunda corrida cambió los archivos"
[[ " $success " == *" 5 "* ]] || fail "SuccessExitStatus= no toma 5 como hecho"
echo "test_systemd: unidades verificadas, el primer día hábil de 24 meses, dos corridas ($engine)"
