#!/usr/bin/env bash
# Two builds side by side: the programs of another revision (built once into a cache) and this
# checkout's build/ run the same scenarios, each in a fresh folder with the same home, on SQLite
# and on a throw-away PostgreSQL server. Per scenario the exit status, standard output and
# standard error of every step and every file left in the folder (names, modes and bytes) are
# compared, after the few normalisations of normalise() below.
#   scripts/same-behaviour.sh [--keep] BASE_REV
# Exit status: 0 every scenario the same; 1 one or more differ (the runs are kept, their folder
# named); 2 the comparison could not be made. --keep keeps the runs in any case.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
umask 022 # the modes of what the scenarios make are compared

usage() {
  echo "uso: scripts/same-behaviour.sh [--keep] REVISIÓN" >&2
  exit 2
}
keep=false rev=""
for a in "$@"; do
  case $a in
    --keep) keep=true ;;
    -h | --help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) usage ;;
    *) [ -z "$rev" ] || usage; rev=$a ;;
  esac
done
[ -n "$rev" ] || usage
say() { echo "same-behaviour: $*"; }
fail() { echo "same-behaviour: $*" >&2; exit 2; }
for tool in git sqlite3 psql pg_dump perl diff timeout flock; do
  command -v "$tool" >/dev/null || fail "$tool is needed"
done
sha=$(git -C "$root" rev-parse --verify --quiet "$rev^{commit}") || fail "'$rev' is no revision here"
SECONDS=0
start_day=$(date -u +%F)

work=$(mktemp -d /tmp/nmirbto-same.XXXXXX)
pgdir=""
cleanup() {
  local status=$?
  # Folders a scenario made immutable (root writes through mode bits) must be writable to go.
  if [ -f "$work/immutable" ]; then
    while IFS= read -r d; do chattr -i "$d" 2>/dev/null || true; done <"$work/immutable"
  fi
  [ -z "$pgdir" ] || bash "$root/scripts/pg.sh" stop "$pgdir"
  if $keep || [ "$status" -eq 1 ]; then
    echo "same-behaviour: the runs are in $work (base/ and current/, one folder a scenario)" >&2
  else
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
  fi
}
trap cleanup EXIT

# --- The two builds ---------------------------------------------------------------------------
programs=(nmirbto-export veltra-host nmirbto-demo-db CNmIRbto)
say "building this checkout (scripts/build.sh, log in $work/build-current.log)"
bash "$root/scripts/build.sh" >"$work/build-current.log" 2>&1 ||
  { tail -n 40 "$work/build-current.log" >&2; fail "this checkout does not build"; }
current_src=$root current_bin=$root/build/bin

# The base revision in a git worktree of its own under the cache, built with its own release
# preset; kept, so that the next comparison with the same revision builds nothing.
cache=${XDG_CACHE_HOME:-$HOME/.cache}/nmirbto/same-behaviour/$sha
base_src=$cache/src base_bin=$cache/src/build/bin
mkdir -p "$cache"
exec 9>"$cache.lock" # two comparisons with the same revision build it once, one after the other
flock 9
if [ -f "$cache/built" ] && [ -x "$base_bin/nmirbto-export" ]; then
  say "the build of ${sha:0:12} from $cache"
else
  say "building ${sha:0:12} in $base_src (log in $cache/build.log)"
  if [ ! -f "$base_src/.git" ] || [ "$(git -C "$base_src" rev-parse HEAD 2>/dev/null)" != "$sha" ]; then
    rm -rf "$base_src"
    git -C "$root" worktree prune
    git -C "$root" worktree add --detach "$base_src" "$sha" >"$cache/build.log" 2>&1 ||
      { cat "$cache/build.log" >&2; fail "no worktree for $sha"; }
  fi
  # The programs and the module alone; the whole tree when a revision names its targets otherwise.
  if ! (cd "$base_src" && cmake --preset release && cmake --build --preset release -j "$(nproc)" \
    --target "${programs[@]}") >>"$cache/build.log" 2>&1; then
    (cd "$base_src" && cmake --build --preset release -j "$(nproc)") >>"$cache/build.log" 2>&1 ||
      { tail -n 40 "$cache/build.log" >&2; fail "${sha:0:12} does not build"; }
  fi
  touch "$cache/built"
fi
for p in nmirbto-export veltra-host nmirbto-demo-db CNmIRbto.odvl; do
  [ -e "$base_bin/$p" ] || fail "$base_bin/$p was not built"
  [ -e "$current_bin/$p" ] || fail "$current_bin/$p was not built"
done
version_of() { env -i QT_QPA_PLATFORM=offscreen "$1/nmirbto-export" --version | awk '{print $2; exit}'; }
base_version=$(version_of "$base_bin") current_version=$(version_of "$current_bin")

# --- The data: made once, by the base build's generator, read by both builds ------------------
pgdir=$(mktemp -d /tmp/nmirbto-pg.XXXXXX)
bash "$root/scripts/pg.sh" start "$pgdir"
# shellcheck disable=SC1091
source "$pgdir/env.sh"
pgpass=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
admin_sql() { # DATABASE SQL...
  local db=$1 args=()
  shift
  for s in "$@"; do args+=(-c "$s"); done
  PGOPTIONS="-c client_min_messages=warning" psql -h "$VELTRA_TEST_PG_HOST" -p "$VELTRA_TEST_PG_PORT" \
    -U "$VELTRA_TEST_PG_ADMIN" -d "$db" -qAt -v ON_ERROR_STOP=1 "${args[@]}" >/dev/null
}
data=$work/data
mkdir -p "$data"
demo=(--employees 300 --months 12 --seed 7 --quiet) # the demo database of scripts/demo.sh
say "making the demo data (SQLite and PostgreSQL)"
"$base_bin/nmirbto-demo-db" --sqlite "$data/demo.sqlite" "${demo[@]}"
"$base_bin/nmirbto-demo-db" --sqlite "$data/empty.sqlite" --employees 0 --quiet
printf 'esto no es una base de datos\n' >"$data/not-a-database.sqlite"
admin_sql postgres "CREATE ROLE contab LOGIN PASSWORD '$pgpass'" \
  "CREATE DATABASE nomina OWNER contab TEMPLATE template0 ENCODING 'UTF8'"
PGPASSWORD=$pgpass "$base_bin/nmirbto-demo-db" --postgresql --pg-host "$VELTRA_TEST_PG_HOST" \
  --pg-port "$VELTRA_TEST_PG_PORT" --pg-db nomina --pg-user contab "${demo[@]}"

# The odd data: December 2024 of company 1 with the values SAP Business One refuses or the
# writer must quote, the same statements on both engines (rows chosen by their order).
cr=$'\r'
row() { # TIP_CONT NAT_TRAN OFFSET: the movement of that kind and place in December 2024
  echo "NUM_MOVI = (SELECT NUM_MOVI FROM NM_NCMOV WHERE COD_EMPR = 1 AND TIP_CONT = '$1' AND \
NAT_TRAN = '$2' AND FEC_PROC >= '2024-12-01' ORDER BY NUM_MOVI LIMIT 1 OFFSET $3)"
}
hired="SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = 1 AND FEC_INGR >= '2024-12-01' ORDER BY COD_EMPL"
cat >"$data/odd.sql" <<SQL
UPDATE NM_NCMOV SET CCO_RELA = 'CC,101' WHERE $(row A D 0);
UPDATE NM_NCMOV SET CCO_RELA = 'CC${cr}102' WHERE $(row A D 1);
UPDATE NM_NCMOV SET COD_CUEN = '5105060101234567' WHERE $(row A D 2);
UPDATE NM_NCMOV SET CCO_RELA = 'CC-Ł', CAM_RELA = 'DICE "SI"' WHERE $(row A D 3);
UPDATE NM_NCMOV SET COD_TREL = '9001234560123456' WHERE $(row A C 0);
UPDATE NM_NCMOV SET VAL_TRAN = 2500000000000000 WHERE $(row S D 0);
UPDATE NM_NCMOV SET VAL_TRAN = 0.0000005 WHERE $(row S D 1);
UPDATE NM_NCMOV SET VAL_TRAN = -100 WHERE $(row S C 0);
UPDATE NM_NCMOV SET VAL_TRAN = 1e308 WHERE $(row P D 0);
UPDATE NM_NCMOV SET CCO_RELA = 'CC-101-XYZ' WHERE $(row N D 0);
UPDATE NM_NCMOV SET COD_CUEN = '' WHERE $(row N C 0);
UPDATE BI_EMPLE SET NOM_EMPL = '$(printf 'NOMBRE%.0s' {1..4})Ñ', APE_EMPL = '$(printf 'APELLIDO%.0s' {1..5})',
  DIR_RESI = 'CALLE 10, 5-20${cr}PISO 2', EEE_MAIL = 'ana,maria$(printf '%.0s.ruiz' {1..30})@example.com'
  WHERE COD_EMPR = 1 AND COD_EMPL = ($hired LIMIT 1);
UPDATE GN_TERCE SET COD_TERC = 1234567890123 WHERE COD_EMPR = 1 AND COD_TERC = ($hired LIMIT 1 OFFSET 1);
UPDATE BI_EMPLE SET COD_EMPL = 1234567890123 WHERE COD_EMPR = 1 AND COD_EMPL = ($hired LIMIT 1 OFFSET 1);
UPDATE NM_CONTR SET COD_EMPL = 1234567890123 WHERE COD_EMPR = 1 AND COD_EMPL = ($hired LIMIT 1 OFFSET 1);
SQL
cp "$data/demo.sqlite" "$data/odd.sqlite"
sqlite3 -bail "$data/odd.sqlite" <"$data/odd.sql"
admin_sql postgres "CREATE DATABASE nomina_rara TEMPLATE nomina OWNER contab"
PGOPTIONS="-c client_min_messages=warning" psql -h "$VELTRA_TEST_PG_HOST" -p "$VELTRA_TEST_PG_PORT" \
  -U "$VELTRA_TEST_PG_ADMIN" -d nomina_rara -qAt -v ON_ERROR_STOP=1 -f "$data/odd.sql" >/dev/null

# A database a scenario changes between its steps: outside the scenario's folder, and written
# over in place for the second build, so that both read the same file (the history names its
# device and inode).
mutable() {
  local f=$work/mutable/$1.sqlite
  mkdir -p "$work/mutable"
  if [ -f "$f" ]; then cat "$data/demo.sqlite" >"$f"; else cp "$data/demo.sqlite" "$f"; fi
  echo "$f"
}

# --- Steps -----------------------------------------------------------------------------------
# run [NAME=VALUE | -NAME]... PROGRAM [ARGUMENT]...: one step of the scenario, in its folder and a
# fixed environment (a home of its own, no display, the C.UTF-8 locale, UTC), NAME=VALUE adding
# to it and -NAME taking out; standard input from $stdin (/dev/null). The programs are found on
# PATH, so that both builds see the same argv[0].
stdin=/dev/null
run() {
  local env=(PATH="$bin:/usr/bin:/bin" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" LC_ALL=C.UTF-8
    TZ=UTC QT_QPA_PLATFORM=offscreen) shown=() e kept
  while [[ ${1:-} =~ ^([A-Za-z_][A-Za-z0-9_]*=|-[A-Za-z_][A-Za-z0-9_]*$) ]]; do
    if [[ $1 == -* ]]; then
      kept=()
      for e in "${env[@]}"; do [[ $e == "${1#-}="* ]] || kept+=("$e"); done
      env=("${kept[@]}")
    else
      env+=("$1")
    fi
    shown+=("$1")
    shift
  done
  step=$((step + 1))
  local n status=0
  n=$(printf %02d "$step")
  shown+=("$@")
  printf '%q ' "${shown[@]}" | sed "s/$pgpass/<contraseña>/g" >"$cap/steps/$n.cmd"
  timeout -k 5 120 env -i "${env[@]}" "$@" <"$stdin" >"$cap/steps/$n.out" 2>"$cap/steps/$n.err" ||
    status=$?
  echo "$status" >"$cap/steps/$n.status"
}

dec=(--from 2024-12-01 --to 2024-12-31)
year=(--from 2024-01-01 --to 2024-12-31)
pg_server=(--pg-host "$VELTRA_TEST_PG_HOST" --pg-port "$VELTRA_TEST_PG_PORT" --pg-user contab)
# nmirbto-export on a prepared database: sqlite, sqlite-odd, pg or pg-odd; the server's password
# from VELTRA_PG_PASSWORD, as a scheduler hands it.
export_on() {
  local db=$1
  shift
  case $db in
    sqlite) run nmirbto-export --db "$data/demo.sqlite" "$@" ;;
    sqlite-odd) run nmirbto-export --db "$data/odd.sqlite" "$@" ;;
    pg) run VELTRA_PG_PASSWORD="$pgpass" nmirbto-export "${pg_server[@]}" --pg-db nomina "$@" ;;
    pg-odd) run VELTRA_PG_PASSWORD="$pgpass" nmirbto-export "${pg_server[@]}" --pg-db nomina_rara "$@" ;;
  esac
}
settings() { # the connection veltra-host saves, line by line, of the user's own
  mkdir -p home/.config/veltra
  printf '%s\n' "[Conexion]" "$@" >home/.config/veltra/conexion.ini
  chmod 600 home/.config/veltra/conexion.ini
}

# --- Scenarios -------------------------------------------------------------------------------
history_runs() { # runs, an overlapping period again, the history listed every way
  export_on "$1" --company 1 --report nomina --prototype 1 "${dec[@]}" --out out/nomina.csv
  export_on "$1" --company 1 --report parafiscales "${dec[@]}" --out out/parafiscales.csv
  export_on "$1" --company 1 --report nomina --prototype 1 --from 2024-12-15 --to 2025-01-15 \
    --out out/nomina-2.csv
  run nmirbto-export --history
  run nmirbto-export --history=all
  run nmirbto-export --history --json
  run nmirbto-export --history=all --json
}
second_run() { # over the files of the first, then refused and let through by --no-duplicate
  local args=(--company 1 --report provisiones "${dec[@]}" --out out/provisiones.csv)
  export_on "$1" "${args[@]}"
  export_on "$1" "${args[@]}"
  export_on "$1" "${args[@]}" --no-duplicate
  export_on "$1" "${args[@]}" --no-duplicate --json
  export_on "$1" --company 1 --report provisiones --from 2024-11-01 --to 2024-11-30 \
    --out out/provisiones-11.csv --no-duplicate
}
other_totals() { # the same month after the payroll changed, then refused
  local db
  db=$(mutable other-totals)
  run nmirbto-export --db "$db" --company 1 --report parafiscales "${dec[@]}" --out out/a.csv
  sqlite3 "$db" "UPDATE NM_NCMOV SET VAL_TRAN = VAL_TRAN + 1 WHERE TIP_CONT = 'A'"
  run nmirbto-export --db "$db" --company 1 --report parafiscales "${dec[@]}" --out out/b.csv
  run nmirbto-export --db "$db" --company 1 --report parafiscales "${dec[@]}" --out out/a.csv \
    --no-duplicate
  run nmirbto-export --history
}
old_files_kept() { # runs that end in the module's error leave the old pair as it was
  mkdir -p out
  printf 'CONTENIDO ANTERIOR\r\n' >out/anterior.csv
  printf 'ENCABEZADO ANTERIOR\r\n' >out/ENCABEZADO_anterior.csv
  export_on sqlite --company 1 --report parafiscales --from 2024-12-31 --to 2024-12-01 \
    --out out/anterior.csv
  export_on sqlite --company 1 --report provisiones --from 1924-01-01 --to 1924-01-31 \
    --out out/anterior.csv
  export_on sqlite --company 1 --report registro-terceros --from 2030-01-01 --to 2030-01-31 \
    --out out/anterior.csv
}
unwritable_out() { # a folder nobody may write, root included when the file system allows
  mkdir -p cerrada
  chmod 555 cerrada
  if [ "$(id -u)" -eq 0 ] && chattr +i cerrada 2>/dev/null; then echo "$PWD/cerrada" >>"$work/immutable"; fi
  export_on sqlite --company 1 --report parafiscales "${dec[@]}" --out cerrada/p.csv
  export_on sqlite --company 1 --report registro-terceros "${year[@]}" --out cerrada/t.csv --json
  chattr -i cerrada 2>/dev/null || true
}
out_under_a_file() {
  printf 'x\n' >archivo
  export_on sqlite --company 1 --report parafiscales "${dec[@]}" --out archivo/p.csv
}
out_is_a_folder() {
  mkdir -p out/p.csv
  export_on sqlite --company 1 --report parafiscales "${dec[@]}" --out out/p.csv
}
legacy_history() { # the history of earlier versions moved over once, never over another one
  export_on sqlite --company 1 --report nomina --prototype 1 "${dec[@]}" --out out/n.csv
  mkdir -p home/.local/share/veltra
  mv home/.local/state/veltra/historial.sqlite home/.local/share/veltra/
  export_on sqlite --company 1 --report parafiscales "${dec[@]}" --out out/p.csv
  run nmirbto-export --history
  cp home/.local/state/veltra/historial.sqlite home/.local/share/veltra/
  export_on sqlite --company 1 --report provisiones "${dec[@]}" --out out/v.csv
  run nmirbto-export --history
}
damaged_history() { # reported with its cause, the run goes on, the file left as it was
  mkdir -p home/.local/state/veltra
  head -c 8192 /dev/zero | tr '\0' Z >home/.local/state/veltra/historial.sqlite
  export_on sqlite --company 1 --report parafiscales "${dec[@]}" --out out/p.csv
  export_on sqlite --company 1 --report parafiscales "${dec[@]}" --out out/p.csv --no-duplicate
  run nmirbto-export --history
  rm home/.local/state/veltra/historial.sqlite
  mkdir home/.local/state/veltra/historial.sqlite
  export_on sqlite --company 1 --report parafiscales "${dec[@]}" --out out/q.csv
  run nmirbto-export --history --json
}
xdg_folders() { # the settings and the history where XDG_CONFIG_HOME and XDG_STATE_HOME say
  mkdir -p otra/config/veltra
  printf '%s\n' "[Conexion]" Motor=sqlite "Archivo=$data/demo.sqlite" Empresa=1 \
    >otra/config/veltra/conexion.ini
  chmod 600 otra/config/veltra/conexion.ini
  local env=(XDG_CONFIG_HOME="$dir/otra/config" XDG_STATE_HOME="$dir/otra/state")
  run "${env[@]}" nmirbto-export --report parafiscales "${dec[@]}" --out out/p.csv
  run "${env[@]}" nmirbto-export --history
}
saved_sqlite() {
  settings Motor=sqlite "Archivo=$data/demo.sqlite" Empresa=1
  run nmirbto-export --report parafiscales "${dec[@]}" --out out/p.csv
  settings Motor=sqlite "Archivo=$data/demo.sqlite" Empresa=1 Decimales=0
  run nmirbto-export --report provisiones "${dec[@]}" --out out/v.csv --totals
  run nmirbto-export --report provisiones "${dec[@]}" --out out/w.csv --decimals 4
  settings Motor=sqlite "Archivo=$data/demo.sqlite" Empresa=2
  run nmirbto-export --report nomina --prototype 1 "${dec[@]}" --out out/n.csv
}
saved_refused() { # settings files that are not obeyed
  local good=(Motor=sqlite "Archivo=$data/demo.sqlite" Empresa=1) v
  for v in Decimales=siete Contraseña=secreta Empresa=9 Empresa=uno "esto no es clave valor"; do
    settings "${good[@]}" "$v"
    run nmirbto-export --report parafiscales "${dec[@]}" --out out/p.csv
  done
  settings Motor=oracle
  run nmirbto-export --report parafiscales "${dec[@]}" --out out/p.csv
  settings Motor=sqlite Empresa=1
  run nmirbto-export --report parafiscales "${dec[@]}" --out out/p.csv
  settings Motor=postgresql Usuario=contab
  run nmirbto-export --report parafiscales "${dec[@]}" --out out/p.csv
  settings "${good[@]}"
  chmod 666 home/.config/veltra/conexion.ini
  run nmirbto-export --report parafiscales "${dec[@]}" --out out/p.csv
}
saved_pg() {
  settings Motor=postgresql "Servidor=$VELTRA_TEST_PG_HOST:$VELTRA_TEST_PG_PORT" \
    BaseDeDatos=nomina Usuario=contab Empresa=1 TiempoDeEspera=60
  run VELTRA_PG_PASSWORD="$pgpass" nmirbto-export --report seguridad-social "${dec[@]}" \
    --out out/s.csv
  settings Motor=postgresql "Servidor=127.0.0.1:$VELTRA_TEST_PG_PORT" BaseDeDatos=nomina \
    Usuario=contab Empresa=1 sslmode=disable
  run VELTRA_PG_PASSWORD="$pgpass" nmirbto-export --report provisiones "${dec[@]}" --out out/v.csv
  settings Motor=postgresql "Servidor=127.0.0.1:$VELTRA_TEST_PG_PORT" BaseDeDatos=nomina \
    Usuario=contab sslmode=verificar
  run VELTRA_PG_PASSWORD="$pgpass" nmirbto-export --report provisiones "${dec[@]}" --out out/w.csv
}
pg_passfile() { # libpq's password file: obeyed when it is the user's own, else passed over
  printf '*:*:nomina:contab:%s\n' "$pgpass" >home/.pgpass
  chmod 600 home/.pgpass
  run nmirbto-export "${pg_server[@]}" --pg-db nomina --company 1 --report parafiscales \
    "${dec[@]}" --out out/p.csv
  chmod 644 home/.pgpass
  run nmirbto-export "${pg_server[@]}" --pg-db nomina --company 1 --report parafiscales \
    "${dec[@]}" --out out/q.csv
  rm home/.pgpass
}
demo_existing() {
  run nmirbto-demo-db --sqlite out/demo.sqlite --employees 5 --months 1 --seed 2 --quiet
  run nmirbto-demo-db --sqlite out/demo.sqlite --employees 6 --months 1 --seed 2
  run nmirbto-demo-db --sqlite out/demo.sqlite --employees 6 --months 1 --seed 2 --force
}
saved_check() {
  settings Motor=sqlite "Archivo=$data/demo.sqlite" Empresa=2
  run veltra-host --check
}
demo_pg() { # into a database of its own, read back as pg_dump writes it
  admin_sql postgres "DROP DATABASE IF EXISTS demo_prueba" \
    "CREATE DATABASE demo_prueba OWNER contab TEMPLATE template0 ENCODING 'UTF8'"
  run PGPASSWORD="$pgpass" nmirbto-demo-db --postgresql "${pg_server[@]}" --pg-db demo_prueba \
    --employees 20 --months 2 --seed 3
  run PGPASSWORD="$pgpass" nmirbto-demo-db --postgresql "${pg_server[@]}" --pg-db demo_prueba \
    --employees 20 --months 2 --seed 3
  # pg_dump's script is guarded by a key of its own, random unless one is given.
  local key=()
  if [[ $(pg_dump --help) == *--restrict-key* ]]; then key=(--restrict-key=mismaconducta); fi
  pg_dump -h "$VELTRA_TEST_PG_HOST" -p "$VELTRA_TEST_PG_PORT" -U "$VELTRA_TEST_PG_ADMIN" \
    --no-owner "${key[@]}" demo_prueba >out/demo_prueba.sql
}

names=()
# add NAME FUNCTION [ARGUMENT]...: a scenario; its words kept apart byte for byte.
add() {
  names+=("$1")
  mkdir -p "$work/scenarios"
  printf '%s\0' "${@:2}" >"$work/scenarios/$1"
}
for e in sqlite pg; do
  for r in nomina terceros; do
    add "$e-$r" export_on "$e" --company 1 --report "$r" --prototype 1 "${dec[@]}" --out "out/$r.csv"
  done
  for r in parafiscales seguridad-social provisiones; do
    add "$e-$r" export_on "$e" --company 1 --report "$r" "${dec[@]}" --out "out/$r.csv"
  done
  add "$e-registro-terceros" export_on "$e" --company 1 --report registro-terceros "${year[@]}" \
    --out out/terceros-sap.csv
  add "$e-company-2" export_on "$e" --company 2 --report nomina --prototype 1 "${dec[@]}" --out out/n.csv
  add "$e-prototype-2" export_on "$e" --company 1 --report terceros --prototype 2 "${dec[@]}" --out out/t.csv
  add "$e-prototype-without-concepts" export_on "$e" --company 1 --report terceros --prototype 3 \
    "${dec[@]}" --out out/t.csv
  add "$e-whole-year" export_on "$e" --company 1 --report nomina --prototype 1 "${year[@]}" --out out/n.csv
  add "$e-filter" export_on "$e" --company 1 --report nomina --prototype 1 "${dec[@]}" \
    --filter "COD_CUEN begins 5105" --out out/n.csv
  add "$e-filters" export_on "$e" --company 1 --report parafiscales "${dec[@]}" --filter "COD_CONT = 2" \
    --filter "VAL_TRAN > 100000" --filter "CCO_RELA contains 20" --out out/p.csv
  add "$e-totals" export_on "$e" --company 1 --report parafiscales "${dec[@]}" --out out/p.csv --totals
  add "$e-totals-csv" export_on "$e" --company 1 --report nomina --prototype 1 "${dec[@]}" --out out/n.csv \
    --totals=csv
  add "$e-totals-text" export_on "$e" --company 1 --report parafiscales "${dec[@]}" --out out/p.csv \
    --totals=text
  add "$e-json" export_on "$e" --company 1 --report nomina --prototype 1 "${dec[@]}" --out out/n.csv --json
  add "$e-json-partner" export_on "$e" --company 1 --report registro-terceros "${year[@]}" \
    --out out/t.csv --json
  add "$e-json-error" export_on "$e" --company 1 --report parafiscales --from 2024-12-31 \
    --to 2024-12-01 --out out/p.csv --json
  add "$e-decimals-0" export_on "$e" --company 1 --report provisiones "${dec[@]}" --out out/v.csv --decimals 0
  add "$e-decimals-6" export_on "$e" --company 1 --report provisiones "${dec[@]}" --out out/v.csv \
    --decimals 6 --totals
  add "$e-history" history_runs "$e"
  add "$e-second-run" second_run "$e"
  for r in parafiscales seguridad-social provisiones; do
    add "$e-odd-$r" export_on "$e-odd" --company 1 --report "$r" "${dec[@]}" --out "out/$r.csv"
  done
  add "$e-odd-nomina" export_on "$e-odd" --company 1 --report nomina --prototype 1 "${dec[@]}" \
    --out out/nomina.csv
  add "$e-odd-registro-terceros" export_on "$e-odd" --company 1 --report registro-terceros \
    "${dec[@]}" --out out/terceros-sap.csv
  add "$e-odd-json" export_on "$e-odd" --company 1 --report parafiscales "${dec[@]}" --out out/p.csv --json
  add "$e-odd-totals" export_on "$e-odd" --company 1 --report parafiscales "${dec[@]}" --out out/p.csv \
    --totals=csv
  add "$e-no-movements" export_on "$e" --company 1 --report parafiscales --from 1924-01-01 \
    --to 1924-01-31 --out out/p.csv
  add "$e-no-hires" export_on "$e" --company 1 --report registro-terceros --from 2030-01-01 \
    --to 2030-01-31 --out out/t.csv
  add "$e-company-3" export_on "$e" --company 3 --report parafiscales "${dec[@]}" --out out/p.csv
  add "$e-unknown-prototype" export_on "$e" --company 1 --report nomina --prototype 77 "${dec[@]}" \
    --out out/n.csv
done

add sqlite-no-duplicate-first export_on sqlite --company 1 --report parafiscales "${dec[@]}" \
  --out out/p.csv --no-duplicate
add sqlite-other-totals other_totals
add sqlite-report-by-caption export_on sqlite --company 1 --report "Seguridad Social" "${dec[@]}" --out out/s.csv
add sqlite-out-without-extension export_on sqlite --company 1 --report parafiscales "${dec[@]}" --out out/parafiscales
add sqlite-this-month export_on sqlite --company 1 --report parafiscales --out out/p.csv
add sqlite-first-company export_on sqlite --report parafiscales "${dec[@]}" --out out/p.csv
add sqlite-quiet export_on sqlite --company 1 --report parafiscales "${dec[@]}" --out out/p.csv --quiet
add sqlite-params export_on sqlite --company 1 --params "X=1" --report parafiscales "${dec[@]}" --out out/p.csv
add sqlite-filter-order-by export_on sqlite --company 1 --report parafiscales "${dec[@]}" \
  --filter "CAM_RELA <> order by" --out out/p.csv
add sqlite-filter-date export_on sqlite --company 1 --report parafiscales --from 2024-11-01 --to 2024-12-31 \
  --filter "FEC_PROC = 30/11/2024" --out out/p.csv
add sqlite-filter-empty export_on sqlite --company 1 --report parafiscales "${dec[@]}" \
  --filter "CAM_RELA empty" --out out/p.csv
# NAME=VALUE pairs: the scenario's name ends in NAME, VALUE is the option's.
for f in "not-a-number=VAL_TRAN > mil" "unknown-column=COD_CONC = 900" \
  "text-operator-on-a-number=VAL_TRAN begins 25" "no-operator=COD_CUEN" "unknown-operator=COD_CUEN ~ 5"; do
  add "sqlite-filter-refused-${f%%=*}" export_on sqlite --company 1 --report parafiscales "${dec[@]}" \
    --filter "${f#*=}" --out out/p.csv
done
add sqlite-filter-partner export_on sqlite --company 1 --report registro-terceros "${year[@]}" \
  --filter "COD_CUEN begins 5" --out out/t.csv
for l in es_CO de_DE ar_EG; do
  add "sqlite-locale-$l" run LC_ALL="$l.UTF-8" nmirbto-export --db "$data/demo.sqlite" --company 1 \
    --report parafiscales "${dec[@]}" --filter "VAL_TRAN > 100000.5" --out out/p.csv --totals
done
add sqlite-no-platform run -QT_QPA_PLATFORM nmirbto-export --db "$data/demo.sqlite" --company 1 \
  --report parafiscales "${dec[@]}" --out out/p.csv
add sqlite-old-files-kept old_files_kept
add sqlite-module-missing export_on sqlite --company 1 --module no-hay.odvl --report parafiscales \
  "${dec[@]}" --out out/p.csv
add sqlite-missing-database run nmirbto-export --db "$data/no-hay.sqlite" --company 1 \
  --report parafiscales "${dec[@]}" --out out/p.csv
add sqlite-not-a-database run nmirbto-export --db "$data/not-a-database.sqlite" --company 1 \
  --report parafiscales "${dec[@]}" --out out/p.csv
add sqlite-database-is-a-folder run nmirbto-export --db "$data" --company 1 \
  --report parafiscales "${dec[@]}" --out out/p.csv
add sqlite-empty-database run nmirbto-export --db "$data/empty.sqlite" --report parafiscales \
  "${dec[@]}" --out out/p.csv
add out-missing-folder export_on sqlite --company 1 --report parafiscales "${dec[@]}" --out no-hay/p.csv
add out-unwritable-folder unwritable_out
add out-under-a-file out_under_a_file
add out-is-a-folder out_is_a_folder
add out-system-folder export_on sqlite --company 1 --report parafiscales "${dec[@]}" --out /sys/nmirbto.csv
add history-none run nmirbto-export --history
add history-legacy-folder legacy_history
add history-damaged damaged_history
add xdg-folders xdg_folders
add saved-connection-sqlite saved_sqlite
add saved-connection-refused saved_refused
add saved-connection-pg saved_pg

# Options: each alone, with a database where it needs one.
sq=(--db "$data/demo.sqlite" --company 1)
add export-no-arguments run nmirbto-export
add export-help run nmirbto-export --help
add export-help-short run nmirbto-export -h
add export-version run nmirbto-export --version
add export-help-and-unknown run nmirbto-export --help --bogus
add export-unknown-option run nmirbto-export "${sq[@]}" --bogus --report parafiscales --out p.csv
add export-unknown-short run nmirbto-export "${sq[@]}" -x --report parafiscales --out p.csv
add export-stray-argument run nmirbto-export "${sq[@]}" --report parafiscales --out p.csv sobra
add export-equals-form run nmirbto-export "--db=$data/demo.sqlite" --company=1 --report=parafiscales \
  --from=2024-12-01 --to=2024-12-31 --out=out/p.csv
add export-option-twice run nmirbto-export "${sq[@]}" --report nomina --report parafiscales "${dec[@]}" \
  --out out/p.csv
for o in --db --company --report --from --to --prototype --filter --out --decimals --params \
  --module --pg-host --pg-port --pg-db --pg-user --pg-timeout; do
  add "export-missing-value$o" run nmirbto-export "${sq[@]}" --report parafiscales --out p.csv "$o"
done
add export-unknown-report run nmirbto-export "${sq[@]}" --report xyz "${dec[@]}" --out p.csv
add export-no-report run nmirbto-export "${sq[@]}" "${dec[@]}" --out p.csv
add export-no-out run nmirbto-export "${sq[@]}" --report parafiscales "${dec[@]}"
add export-empty-out run nmirbto-export "${sq[@]}" --report parafiscales "${dec[@]}" --out ""
for d in month-13=2024-13-01 day-month-year=31/12/2024 february-30=2024-02-30 empty=; do
  add "export-bad-from-${d%%=*}" run nmirbto-export "${sq[@]}" --report parafiscales --from "${d#*=}" \
    --to 2024-12-31 --out p.csv
done
add export-prototype-not-admitted run nmirbto-export "${sq[@]}" --report parafiscales --prototype 1 \
  "${dec[@]}" --out p.csv
add export-prototype-missing run nmirbto-export "${sq[@]}" --report nomina "${dec[@]}" --out p.csv
for d in 7=7 negative=-1 letter=x empty= fraction=2.5; do
  add "export-bad-decimals-${d%%=*}" run nmirbto-export "${sq[@]}" --report provisiones "${dec[@]}" \
    --decimals "${d#*=}" --out p.csv
done
for c in letters=abc 0=0 negative=-1 65537=65537 empty=; do
  add "export-bad-company-${c%%=*}" run nmirbto-export --db "$data/demo.sqlite" --company "${c#*=}" \
    --report parafiscales "${dec[@]}" --out p.csv
done
add export-totals-xml run nmirbto-export "${sq[@]}" --report parafiscales "${dec[@]}" --out p.csv --totals=xml
add export-totals-partner run nmirbto-export "${sq[@]}" --report registro-terceros "${year[@]}" \
  --out out/t.csv --totals
add export-history-bad run nmirbto-export --history=todas
add export-history-with-report run nmirbto-export --history "${sq[@]}" --report parafiscales
add export-json-and-totals run nmirbto-export "${sq[@]}" --report parafiscales "${dec[@]}" --out out/p.csv \
  --json --totals
add export-db-and-pg run nmirbto-export "${sq[@]}" --pg-host "$VELTRA_TEST_PG_HOST" --pg-db nomina \
  --report parafiscales "${dec[@]}" --out p.csv
add export-no-session run nmirbto-export --report parafiscales "${dec[@]}" --out p.csv
for v in abc 0 70000; do
  add "export-bad-pg-port-$v" run nmirbto-export --pg-host "$VELTRA_TEST_PG_HOST" --pg-port "$v" \
    --pg-db nomina --pg-user contab --report parafiscales "${dec[@]}" --out p.csv
done
add export-bad-pg-timeout run nmirbto-export "${pg_server[@]}" --pg-db nomina --pg-timeout x \
  --report parafiscales "${dec[@]}" --out p.csv
add export-pg-without-db run nmirbto-export "${pg_server[@]}" --report parafiscales "${dec[@]}" --out p.csv

# The server: passwords, names and addresses.
pgrun=(nmirbto-export --company 1 --report parafiscales "${dec[@]}" --out out/p.csv)
add pg-wrong-password run VELTRA_PG_PASSWORD=Clave-Equivocada-7Rt2 "${pgrun[0]}" "${pg_server[@]}" \
  --pg-db nomina "${pgrun[@]:1}"
add pg-password-from-pgpassword run PGPASSWORD="$pgpass" "${pgrun[0]}" "${pg_server[@]}" --pg-db nomina \
  "${pgrun[@]:1}"
add pg-password-file pg_passfile
add pg-no-password run "${pgrun[0]}" "${pg_server[@]}" --pg-db nomina "${pgrun[@]:1}"
add pg-wrong-database run VELTRA_PG_PASSWORD="$pgpass" "${pgrun[0]}" "${pg_server[@]}" --pg-db no_hay \
  "${pgrun[@]:1}"
add pg-wrong-user run VELTRA_PG_PASSWORD="$pgpass" "${pgrun[0]}" --pg-host "$VELTRA_TEST_PG_HOST" \
  --pg-port "$VELTRA_TEST_PG_PORT" --pg-user nadie --pg-db nomina "${pgrun[@]:1}"
add pg-no-server run VELTRA_PG_PASSWORD="$pgpass" "${pgrun[0]}" --pg-host "$work/no-hay" \
  --pg-port "$VELTRA_TEST_PG_PORT" --pg-user contab --pg-db nomina "${pgrun[@]:1}"
add pg-host-and-port run VELTRA_PG_PASSWORD="$pgpass" "${pgrun[0]}" \
  --pg-host "127.0.0.1:$VELTRA_TEST_PG_PORT" --pg-user contab --pg-db nomina "${pgrun[@]:1}"
add pg-timeout run VELTRA_PG_PASSWORD="$pgpass" "${pgrun[0]}" "${pg_server[@]}" --pg-db nomina \
  --pg-timeout 30 "${pgrun[@]:1}"

# The desktop host: what it does without a window, and the window's picture.
add host-help run veltra-host --help
add host-help-short run veltra-host -h
add host-version run veltra-host --version
add host-unknown-option run veltra-host --bogus
add host-stray-argument run veltra-host --check "${sq[@]}" sobra
add host-missing-value run veltra-host --check --db
add host-check-sqlite run veltra-host --check "${sq[@]}"
add host-check-company-2 run veltra-host --check --db "$data/demo.sqlite" --company 2
add host-check-first-company run veltra-host --check --db "$data/demo.sqlite"
add host-check-company-3 run veltra-host --check --db "$data/demo.sqlite" --company 3
add host-check-params run veltra-host --check "${sq[@]}" --params "X=1"
add host-check-pg run VELTRA_PG_PASSWORD="$pgpass" veltra-host --check "${pg_server[@]}" --pg-db nomina \
  --company 1
add host-check-pg-wrong-password run VELTRA_PG_PASSWORD=Clave-Equivocada-7Rt2 veltra-host --check \
  "${pg_server[@]}" --pg-db nomina --company 1
add host-check-missing-database run veltra-host --check --db "$data/no-hay.sqlite" --company 1
add host-check-not-a-database run veltra-host --check --db "$data/not-a-database.sqlite" --company 1
add host-check-module-missing run veltra-host --check "${sq[@]}" --module no-hay.odvl
add host-check-no-session run veltra-host --check
add host-check-saved saved_check
add host-check-qt-option run -QT_QPA_PLATFORM veltra-host -platform offscreen --check "${sq[@]}"
add host-check-and-connect run veltra-host --check --connect "${sq[@]}"
add host-screenshot run veltra-host "${sq[@]}" --screenshot out/ventana.png
add host-screenshot-pg run VELTRA_PG_PASSWORD="$pgpass" veltra-host "${pg_server[@]}" --pg-db nomina \
  --company 1 --screenshot ventana.png

# The demo generator.
add demo-help run nmirbto-demo-db --help
add demo-version run nmirbto-demo-db --version
add demo-no-arguments run nmirbto-demo-db
add demo-unknown-option run nmirbto-demo-db --sqlite out/d.sqlite --bogus
add demo-bad-number run nmirbto-demo-db --sqlite out/d.sqlite --employees muchos
add demo-sqlite run nmirbto-demo-db --sqlite out/demo.sqlite --employees 20 --months 2 --seed 3
add demo-sqlite-options run nmirbto-demo-db --sqlite out/demo.sqlite --employees 8 --employees2 3 \
  --hires 4 --months 3 --to-month 2023-06 --movements-per-employee 5 --seed 11
add demo-existing demo_existing
add demo-postgresql demo_pg

# --- Running and keeping what each build did --------------------------------------------------
# A file that begins as SQLite's do is compared by its dump (schema, rows and user version): the
# history stores each run's time, so its bytes differ for that alone. Any other file byte for byte.
is_sqlite() { cmp -s -n 16 "$1" <(printf 'SQLite format 3\0'); }
capture() { # RUN_FOLDER CAPTURE_FOLDER: the folder's names and modes, and a copy of each file
  local from=$1 to=$2 f
  (cd "$from" && find . -mindepth 1 \( -type l -printf 'l %P -> %l\n' \) -o -printf '%y %m %P\n' |
    LC_ALL=C sort) >"$to/files.txt"
  while IFS= read -r -d '' f; do
    mkdir -p "$to/files/$(dirname "$f")"
    if is_sqlite "$from/$f" &&
      sqlite3 -readonly "$from/$f" .dump "PRAGMA user_version;" >"$to/files/$f.dump" 2>/dev/null; then
      :
    else
      rm -f "$to/files/$f.dump"
      cp "$from/$f" "$to/files/$f"
    fi
  done < <(cd "$from" && find . -type f -print0)
}

phase() { # LABEL BIN SOURCE_ROOT: every scenario with one build
  local label=$1 i scenario rc
  bin=$2
  say "running ${#names[@]} scenarios with the $label build"
  for i in "${!names[@]}"; do
    dir=$work/run/${names[$i]} cap=$work/$label/${names[$i]} step=0
    mkdir -p "$dir/home" "$dir/run" "$dir/out" "$cap/steps"
    chmod 700 "$dir/run"
    mapfile -d '' -t scenario <"$work/scenarios/${names[$i]}"
    set +e
    (
      set -e
      cd "$dir"
      "${scenario[@]}"
    )
    rc=$?
    set -e
    [ "$rc" -eq 0 ] || fail "scenario ${names[$i]} could not be set up with the $label build"
    capture "$dir" "$cap"
    chmod -R u+w "$dir"
    rm -rf "$dir"
  done
  normalise "$work/$label" "$3"
}

# What legitimately differs between the two builds' runs, and nothing else:
# - the source tree each build was made from, which the demo generator names as its schema's
#   folder (and a message naming a built program would): the exact path, nothing around it;
# - the time of the run, which the history stores and the duplicate warning, --history and
#   --json show: a date of the day(s) this comparison ran followed by its clock time, in the
#   two forms the programs write (dd/MM/yyyy HH:mm, yyyy-MM-ddTHH:mm:ss), never a date alone nor
#   one of another day (the payroll's dates are 2024's);
# - the demo generator's own run time, the last line of its summary: a line of a number and " s"
#   alone, after two spaces;
# - the version, only when the two builds' --version differ: in --version's line and the JSON
#   "version" member.
# The folders the scenarios run in are the same path for both builds (one after the other), the
# databases the same files, the server the same: no path, inode or port needs normalising.
normalise() { # CAPTURE_ROOT SOURCE_ROOT
  local from="" to=""
  if [ "$base_version" != "$current_version" ] && [ "$2" = "$base_src" ]; then
    from=$base_version to=$current_version
  fi
  # shellcheck disable=SC2016 # the program is Perl's, its variables Perl's
  find "$1" \( -path '*/steps/*' -o -path '*/files/*' \) -type f -print0 |
    SRC=$2 DAYS="$start_day $(date -u +%F)" VFROM=$from VTO=$to xargs -0 -r perl -0777 -pi -e '
      BEGIN {
        my @d = split " ", $ENV{DAYS};
        $iso = join "|", map { quotemeta } @d;
        $dmy = join "|", map { my ($y, $m, $n) = split /-/; quotemeta "$n/$m/$y" } @d;
      }
      next if /\0/;    # no text: compared as it is
      s/\Q$ENV{SRC}\E(?![\w.-])/<SRC>/g;
      s{(?<![\d/])(?:$dmy) \d\d:\d\d(?::\d\d)?(?!\d)}{<AHORA>}g;
      s{(?<![\d-])(?:$iso)T\d\d:\d\d:\d\d(?:\.\d+)?(?![\d.])}{<AHORA>}g;
      s/^  \d+\.\d+ s$/  <DURACIÓN> s/mg;
      if ($ENV{VFROM} ne "") {
        s/^((?:nmirbto-export|veltra-host|nmirbto-demo-db) )\Q$ENV{VFROM}\E$/$1$ENV{VTO}/mg;
        s/("version": ")\Q$ENV{VFROM}\E"/$1$ENV{VTO}"/g;
      }'
}

phase base "$base_bin" "$base_src"
phase current "$current_bin" "$current_src"

# --- Comparing ------------------------------------------------------------------------------
different=0 files=0 steps=0 diff_lines=200 # the first lines of each difference; the rest kept
for name in "${names[@]}"; do
  a=$work/base/$name b=$work/current/$name
  n=$(cat "$a/files.txt" "$b/files.txt" | awk '$1 == "f" { sub(/^f [0-7]+ /, ""); print }' |
    LC_ALL=C sort -u | wc -l)
  files=$((files + n))
  steps=$((steps + $(find "$b/steps" -name '*.status' | wc -l)))
  if (cd "$work" && diff -ruN "base/$name" "current/$name") >"$work/diff"; then
    printf 'same       %s\n' "$name"
  else
    different=$((different + 1))
    printf 'DIFFERENT  %s\n' "$name"
    cp "$work/diff" "$work/$name.diff"
    head -n "$diff_lines" "$work/diff"
    lines=$(wc -l <"$work/diff")
    if [ "$lines" -gt "$diff_lines" ]; then
      echo "... $((lines - diff_lines)) more lines in $work/$name.diff"
    fi
  fi
done
elapsed=$(printf '%dm%02ds' $((SECONDS / 60)) $((SECONDS % 60)))
summary="${#names[@]} scenarios, $steps program runs a build, $files written files compared"
summary+=" (${sha:0:12} against this checkout, $elapsed)"
if [ "$different" -eq 0 ]; then
  say "$summary: all the same"
else
  say "$summary: $different DIFFERENT"
  exit 1
fi
