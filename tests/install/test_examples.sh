#!/usr/bin/env bash
# The examples of the READMEs, of the manual pages and of the programs' own --help, run as they
# are written: a documented command that stops working fails the test command. Each document gets
# a folder of its own, with no display, no stored connection and no password, and what its reader
# has: a README's reader makes the demo database with the README's own lines; the reader of a
# manual page or of a --help has a payroll database called nomina.sqlite, here the demo database,
# and a PostgreSQL database called nomina (the demo generator's starts from an empty one).
#
# An example is a code block of a README, a .nf block of a manual page or the "Ejemplos:" of a
# --help in which a command runs nmirbto-export, nmirbto-demo-db or veltra-host --check; every
# command of it runs, in order, and must end with status 0, except lines that install (sudo),
# lines that open a window (veltra-host without --check) and synopsis lines, which show options
# in brackets ("[options]", "[--pg-host H]"). A block that starts with #! is a script for a
# scheduler, and is left out. An example with no session options gets the connection that
# veltra-host would have saved only when it says it uses one: a README line in its comment
# ("# saved connection"), a manual page in the sentence before the example and a --help in the
# remark in parentheses after it ("conexión guardada"). The same words say the exit status the
# example ends with when it is not 0 ("el estado 3", "exit status 3"): its last command must end
# with that one, the others with 0. A command with --json must leave on standard output one
# document that docs/nmirbto-export.schema.json accepts, with that exit status in it. In
# PostgreSQL examples the password "..." and the socket folder /run/postgresql stand for the test
# server's.
# Usage: test_examples.sh BUILD_DIR [DOCUMENT...]   (a DOCUMENT is a file or "PROGRAM --help";
# default: README.md, db/README.md, docs/*.1 and the --help of the three programs)
set -euo pipefail
build=$(cd "$1" && pwd)
shift
root=$(cd "$(dirname "$0")/../.." && pwd)
if (($# == 0)); then
  set -- "$root/README.md" "$root/db/README.md" "$root"/docs/*.1 \
    "nmirbto-export --help" "veltra-host --help" "nmirbto-demo-db --help"
fi
work=$(mktemp -d /tmp/nmirbto-examples.XXXXXX)
pg_ready=false
cleanup() {
  if $pg_ready; then admin_sql "DROP DATABASE IF EXISTS nomina" "DROP ROLE IF EXISTS contab" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run"

# Prints LINE<TAB>SAVED<TAB>STATUS<TAB>COMMAND for every command of every example of a document, a command
# continued with a backslash joined into one line. KIND is md, roff or help.
extract() {
  awk -v roff="$([[ $1 == roff ]] && echo 1 || echo 0)" \
    -v help="$([[ $1 == help ]] && echo 1 || echo 0)" '
    function unroff(t) {
      gsub(/\\-/, "-", t); gsub(/\\\(dq/, "\"", t); gsub(/\\\(aq/, "\047", t)
      gsub(/\\&/, "", t); gsub(/\\e/, "\\\\", t)
      return t
    }
    function code(t) {
      if (pending != "") { sub(/^[ \t]+/, "", t); t = pending t; pending = "" } else start = NR
      if (t ~ /\\$/) { pending = substr(t, 1, length(t) - 1); return }
      n++; cmd[n] = t; at[n] = start
    }
    function runs(t,   p) {
      p = "(^|[;&|(][ ]*)([A-Za-z_][A-Za-z0-9_]*=[^ ]*[ ]+)*"
      return t ~ (p "(nmirbto-export|nmirbto-demo-db)([ ]|$)") ||
             (t ~ (p "veltra-host([ ]|$)") && t ~ /[ ]--check([ ]|$)/)
    }
    # The exit status that words name ("el estado 3", "estado de salida es 4", "exit status 3").
    function status(t) {
      if (match(t, /(estado|exit status)( de salida)?( es| ser(á|a)| is)? [0-9]/))
        return substr(t, RSTART + RLENGTH - 1, 1)
      return 0
    }
    function flush(   i, example, saved, words, expected) {
      example = n > 0 && cmd[1] !~ /^#!/
      if (example) { example = 0; for (i = 1; i <= n; i++) if (runs(cmd[i])) example = 1 }
      words = help ? "" : roff ? leadin : para
      for (i = 1; example && i <= n; i++) {
        if (help) saved = remark[i] ~ /conexi(ó|o)n guardada/
        else saved = roff ? (leadin ~ /conexi(ó|o)n guardada/) : (cmd[i] ~ /#[ ]*saved connection/)
        expected = 0
        if (i == n) expected = status(help ? remark[i] : words)
        printf "%d\t%d\t%d\t%s\n", at[i], saved, expected, cmd[i]
      }
      n = 0; pending = ""; leadin = ""; split("", remark)
    }
    # A --help example: two spaces in, its continuations and its remarks in parentheses further
    # in, on their own line or after the command.
    help && /^Ejemplos:/ { flush(); inblock = 1; next }
    help && inblock && /^  / {
      t = $0; sub(/^[ ]+/, "", t)
      if (pending == "" && t ~ /^\(.*\)$/) { if (n > 0) remark[n] = remark[n] " " t; next }
      r = ""
      if (match(t, /[ ][ ]+\(.*\)$/)) { r = substr(t, RSTART); t = substr(t, 1, RSTART - 1) }
      code(t); if (r != "" && pending == "") remark[n] = r
      next
    }
    help { if (inblock) flush(); inblock = 0; next }
    roff && /^\.nf/ { inblock = 1; next }
    roff && /^\.fi/ { inblock = 0; flush(); next }
    roff && inblock { if ($0 !~ /^[.\047]/) code(unroff($0)); next }
    roff && /^\.(SH|SS|TP)/ { leadin = ""; next }
    roff { t = $0; sub(/^\.[A-Za-z]+[ ]*/, "", t); leadin = leadin " " t; next }
    /^[ ]*```/ { if (fenced) { fenced = 0; flush() } else { flush(); fenced = 1 }; next }
    fenced { code($0); next }
    /^(    |\t)/ && (inblock || blank) { inblock = 1; sub(/^(    |\t)/, ""); code($0); blank = 0; next }
    /^[ \t]*$/ { blank = 1; next }
    { if (inblock) flush(); inblock = 0; para = blank ? $0 : para " " $0; blank = 0 }
    END { flush() }
  ' "$2"
}

admin_sql() {
  local args=()
  for statement in "$@"; do args+=(-c "$statement"); done
  PGOPTIONS="-c client_min_messages=warning" psql -h "$VELTRA_TEST_PG_HOST" -p "$VELTRA_TEST_PG_PORT" -U "$VELTRA_TEST_PG_ADMIN" -d postgres \
    -qAt -v ON_ERROR_STOP=1 "${args[@]}" >/dev/null
}

# The reader's environment: the built programs on the path, a home of its own, no display.
run() {
  local dir=$1
  shift
  (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_CONFIG_HOME \
     -u XDG_DATA_HOME -u XDG_STATE_HOME -u PGPASSFILE \
     -u LD_LIBRARY_PATH -u VELTRA_PG_PASSWORD -u PGPASSWORD -u PGHOST -u PGPORT -u PGUSER \
     -u PGDATABASE HOME="$dir/home" XDG_RUNTIME_DIR="$work/run" PATH="$build/bin:$PATH" "$@" \
     </dev/null)
}

# The demo database of scripts/demo.sh and of the README.
demo="$work/demo.sqlite"
"$build/bin/nmirbto-demo-db" --sqlite "$demo" --employees 300 --months 12 --seed 7 --quiet

pg_password=""
if [ -n "${VELTRA_TEST_PG_HOST:-}" ] && [ -n "${VELTRA_TEST_PG_ADMIN:-}" ] && command -v psql >/dev/null; then
  pg_password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  pg_ready=true
fi
# A new database nomina of the role contab, empty or with the demo data.
pg_database() {
  admin_sql "DROP DATABASE IF EXISTS nomina" "DROP ROLE IF EXISTS contab" \
    "CREATE ROLE contab LOGIN PASSWORD '$pg_password'" \
    "CREATE DATABASE nomina OWNER contab TEMPLATE template0 ENCODING 'UTF8'"
  if [ "$1" = demo ]; then
    PGPASSWORD="$pg_password" "$build/bin/nmirbto-demo-db" --postgresql \
      --pg-host "$VELTRA_TEST_PG_HOST" --pg-port "$VELTRA_TEST_PG_PORT" --pg-db nomina \
      --pg-user contab --employees 300 --months 12 --seed 7 --quiet
  fi
}

desktop='(^|[;&|(][[:space:]]*)([A-Za-z_][A-Za-z0-9_]*=[^[:space:]]*[[:space:]]+)*veltra-host([[:space:]]|$)'
check='[[:space:]]--check([[:space:]]|$)'
schema="$root/docs/nmirbto-export.schema.json"
ran=0 skipped=0 failures=0 number=0 json=0
for doc in "$@"; do
  number=$((number + 1))
  name=${doc#"$root"/}
  dir="$work/$number"
  mkdir -p "$dir/home"
  case "$doc" in
    *" --help")
      kind=help source="$dir/help.txt"
      if ! run "$dir" "${doc% --help}" --help >"$source" 2>"$work/output"; then
        echo "test_examples: $name falló: $(cat "$work/output")" >&2
        failures=$((failures + 1))
        continue
      fi
      ;;
    *.1) kind=roff source=$doc ;;
    *) kind=md source=$doc ;;
  esac
  case "$name" in
    README.md | db/README.md) database="$dir/out/demo.sqlite" pg=none ;;
    docs/nmirbto-demo-db.1 | "nmirbto-demo-db --help") database="" pg=empty ;;
    *) database="$dir/nomina.sqlite" pg=demo; cp "$demo" "$database" ;;
  esac
  if $pg_ready && [ "$pg" != none ]; then pg_database "$pg"; fi
  examples=0
  while IFS=$'\t' read -r line saved expected command; do
    case "$command" in sudo\ * | *" [options]"* | *" [--"*) continue ;; esac
    if [[ $command =~ $desktop && ! $command =~ $check ]]; then continue; fi
    examples=$((examples + 1))
    written=$command
    extra=()
    if [[ $command == *PASSWORD=...* ]]; then
      if ! $pg_ready; then
        echo "test_examples: $name:$line omitido, sin servidor PostgreSQL de prueba: $written"
        skipped=$((skipped + 1))
        continue
      fi
      command=${command//PASSWORD=.../PASSWORD=$pg_password}
      command=${command//\/run\/postgresql/$VELTRA_TEST_PG_HOST}
      extra=(PGPORT="$VELTRA_TEST_PG_PORT")
    fi
    config="$dir/home/.config/veltra"
    rm -rf "$config"
    if [ "$saved" = 1 ]; then
      mkdir -p "$config"
      printf 'Motor=sqlite\nArchivo=%s\nEmpresa=1\n' "$database" >"$config/conexion.ini"
    fi
    status=0
    run "$dir" env "${extra[@]}" bash -c "$command" >"$work/stdout" 2>"$work/stderr" || status=$?
    cat "$work/stdout" "$work/stderr" >"$work/output"
    ran=$((ran + 1))
    if [ "$status" -ne "$expected" ]; then
      failures=$((failures + 1))
      {
        echo "test_examples: $name:$line terminó con $status, y el documento dice $expected: $written"
        sed -n '1,20s/^/    /p' "$work/output"
      } >&2
    elif [[ $command == *" --json"* ]]; then
      json=$((json + 1))
      if ! /usr/bin/python3 "$root/tests/install/check_json.py" "$schema" "$work/stdout" "$status" \
        >"$work/check" 2>&1; then
        failures=$((failures + 1))
        echo "test_examples: $name:$line, su JSON: $(cat "$work/check")" >&2
      fi
    fi
  done < <(extract "$kind" "$source")
  ((examples > 0)) || { echo "test_examples: $name no trae ningún ejemplo" >&2; failures=$((failures + 1)); }
done
echo "test_examples: $ran ejemplos ejecutados ($json con --json), $skipped omitidos, $failures fallaron"
((failures == 0))
