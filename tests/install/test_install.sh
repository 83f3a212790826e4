#!/usr/bin/env bash
# The README's installation from source, checked: installs the build into a temporary prefix and
# runs the installed programs from there, away from the build folder, with no display: the places
# of every file, the library paths, the demo generator on the installed schema, veltra-host's
# deployment check, a batch run named on the command line and one that takes the stored
# connection, and the manual page against the program's own help.
# Usage: test_install.sh BUILD_DIR [CMAKE]
set -euo pipefail
build=$(cd "$1" && pwd)
cmake=${2:-cmake}
work=$(mktemp -d /tmp/nmirbto-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "test_install: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log" >&2; fail "cmake --install falló"; }

bin="$prefix/bin"
module=$(find "$prefix" -name CNmIRbto.odvl)
[ -n "$module" ] || fail "no se instaló CNmIRbto.odvl"
libdir=$(dirname "$module")
for f in "$bin/veltra-host" "$bin/nmirbto-export" "$bin/nmirbto-demo-db" "$libdir/libveltra.so.1" \
         "$prefix/share/nmirbto/schema/sqlite.sql" "$prefix/share/nmirbto/schema/postgresql.sql" \
         "$prefix/share/applications/veltra-host.desktop" \
         "$prefix/share/icons/hicolor/scalable/apps/veltra-host.svg" \
         "$prefix/share/man/man1/nmirbto-export.1.gz" \
         "$prefix/share/doc/cnmirbto/guia-usuario.md" "$prefix/share/doc/cnmirbto/README.md"; do
  [ -e "$f" ] || fail "falta ${f#"$prefix"/}"
done
case "$libdir" in "$prefix"/lib*/nmirbto) ;; *) fail "el módulo quedó en ${libdir#"$prefix"/}";; esac
# Every picture the guide shows is installed beside it.
for img in $(grep -o 'images/[A-Za-z0-9_.-]*\.png' "$prefix/share/doc/cnmirbto/guia-usuario.md" | sort -u); do
  [ -f "$prefix/share/doc/cnmirbto/$img" ] || fail "la guía muestra $img, que no se instaló"
done

# The installed programs find libveltra in the prefix, never in the build.
for f in "$bin/veltra-host" "$bin/nmirbto-export" "$bin/nmirbto-demo-db" "$module"; do
  if readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
    fail "$(basename "$f") busca bibliotecas en la compilación"
  fi
  found=$(ldd "$f" | sed -n 's/^[[:space:]]*libveltra\.so\.1 => \(.*\) (0x.*$/\1/p')
  [ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$libdir/libveltra.so.1")" ] ||
    fail "$(basename "$f") no encuentra libveltra.so.1 en ${libdir#"$prefix"/} (${found:-ninguna})"
done

# Away from the build: another folder, no display, no stored connection, no password.
cd "$work"
run() {
  env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u VELTRA_PG_PASSWORD \
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
    LC_ALL=C.UTF-8 "$@"
}
mkdir -m 700 "$work/run"

run "$bin/nmirbto-demo-db" --help | grep -qx "Esquema por omisión: $prefix/share/nmirbto/schema" ||
  fail "nmirbto-demo-db no toma el esquema instalado"
run "$bin/nmirbto-demo-db" --sqlite "$work/demo.sqlite" --employees 20 --months 1 --seed 3 --quiet

out=$(run "$bin/veltra-host" --check -platform offscreen --db "$work/demo.sqlite") ||
  fail "veltra-host --check terminó con $?: $out"
grep -q '^getServerNameNetW: VNmIRbtoBD.VNmIRbto$' <<<"$out" || fail "--check sin identidad: $out"
grep -q '^Título: GESTIÓN Y ADMÓN. DE REC. HUMANOS - Nómina - Interfaz Contable Brivanta - SAP$' \
  <<<"$out" || fail "--check sin título: $out"

run "$bin/nmirbto-export" --db "$work/demo.sqlite" --company 1 --report parafiscales \
  --from 2024-12-01 --to 2024-12-31 --out "$work/parafiscales.csv" >"$work/batch.out" ||
  fail "nmirbto-export terminó con $?: $(cat "$work/batch.out")"
[ -s "$work/parafiscales.csv" ] && [ -s "$work/ENCABEZADO_parafiscales.csv" ] ||
  fail "nmirbto-export no escribió los dos archivos"
grep -q '^Interfaz Parafiscales generada exitosamente$' "$work/batch.out" ||
  fail "sin el mensaje del módulo: $(cat "$work/batch.out")"
grep -q ' · cuadra$' "$work/batch.out" || fail "sin el resumen: $(cat "$work/batch.out")"

# The stored connection: the report options alone.
mkdir -p "$work/config/veltra"
printf 'Motor=sqlite\nArchivo=%s\nEmpresa=1\n' "$work/demo.sqlite" >"$work/config/veltra/conexion.ini"
run "$bin/nmirbto-export" --report registro-terceros --from 2024-12-01 --to 2024-12-31 \
  --out "$work/terceros.csv" >"$work/partners.out" ||
  fail "nmirbto-export con la conexión guardada terminó con $?: $(cat "$work/partners.out")"
grep -q '^Archivo: terceros.csv$' "$work/partners.out" ||
  fail "sin el archivo de terceros: $(cat "$work/partners.out")"

# The manual page is the installed program's: its version and every option of its help.
# Read as roff text, so that no man reader needs to be installed.
man=$(gzip -dc "$prefix/share/man/man1/nmirbto-export.1.gz" | sed 's/\\-/-/g')
version=$(run "$bin/nmirbto-export" --version | cut -d' ' -f2)
grep -q "^\.TH NMIRBTO-EXPORT 1 .*\"cnmirbto $version\"" <<<"$man" ||
  fail "el manual no es de la versión $version"
for option in $(run "$bin/nmirbto-export" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$man" || fail "el manual no trae $option"
done

# The desktop entry starts the installed program with its icon.
entry="$prefix/share/applications/veltra-host.desktop"
grep -qx 'Exec=veltra-host' "$entry" && grep -qx 'Icon=veltra-host' "$entry" ||
  fail "la entrada de escritorio no llama a veltra-host con su icono"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
echo "test_install: instalado y probado en $prefix"
