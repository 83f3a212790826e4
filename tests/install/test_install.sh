#!/usr/bin/env bash
# The README's installation from source, checked: installs the build into a temporary prefix and
# runs the installed programs from there, away from the build folder, with no display: the places
# of every file, the links of the installed documents, the library paths, the demo generator on
# the installed schema, veltra-host's deployment check, a batch run named on the command line and
# one that takes the stored connection, and the manual pages against the programs' own help.
# Then the Debian package, built as the README says: no maintainer scripts, its dependencies
# against what dpkg-shlibdeps finds in its programs, and Debian's checker, lintian, when it is
# installed, with nothing to report at its most exacting level.
# Usage: test_install.sh BUILD_DIR [CMAKE [CPACK]]
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cmake=${2:-cmake}
cpack=${3:-cpack}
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
         "$prefix/share/man/man1/veltra-host.1.gz" "$prefix/share/man/man1/nmirbto-export.1.gz" \
         "$prefix/share/man/man1/nmirbto-demo-db.1.gz" "$prefix/share/doc/cnmirbto/copyright" \
         "$prefix/share/doc/cnmirbto/changelog.gz" "$prefix/share/doc/cnmirbto/README.md" \
         "$prefix/share/doc/cnmirbto/docs/guia-usuario.md" \
         "$prefix/share/doc/cnmirbto/docs/nmirbto-export.schema.json" \
         "$prefix/share/doc/cnmirbto/examples/nmirbto-export-mensual.service" \
         "$prefix/share/doc/cnmirbto/examples/nmirbto-export-mensual.timer" \
         "$prefix/share/metainfo/veltra-host.metainfo.xml" \
         "$prefix/share/bash-completion/completions/nmirbto-export" \
         "$prefix/share/bash-completion/completions/veltra-host" \
         "$prefix/share/bash-completion/completions/nmirbto-demo-db"; do
  [ -e "$f" ] || fail "falta ${f#"$prefix"/}"
done
case "$libdir" in "$prefix"/lib*/nmirbto) ;; *) fail "el módulo quedó en ${libdir#"$prefix"/}";; esac
# Every link of an installed document, pictures too, leads to an installed file.
while IFS= read -r doc; do
  for target in $(grep -o '](\([^)#]*\)' "$doc" | sed 's/^](//' | grep -v -E '^[a-z]+:' | sort -u); do
    [ -e "$(dirname "$doc")/$target" ] ||
      fail "${doc#"$prefix"/} enlaza $target, que no se instaló"
  done
done < <(find "$prefix/share/doc/cnmirbto" -name '*.md')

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
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run" \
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

# Each manual page is its installed program's: the version and every option of its help.
# Read as roff text, so that no man reader needs to be installed. The changelog's last entry is
# the same version.
version=$(run "$bin/nmirbto-export" --version | cut -d' ' -f2)
for program in veltra-host nmirbto-export nmirbto-demo-db; do
  man=$(gzip -dc "$prefix/share/man/man1/$program.1.gz" | sed 's/\\-/-/g')
  grep -q "^\.TH ${program^^} 1 .*\"cnmirbto $version\"" <<<"$man" ||
    fail "el manual de $program no es de la versión $version"
  for option in $(run "$bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$man" || fail "el manual de $program no trae $option"
  done
done
gzip -dc "$prefix/share/doc/cnmirbto/changelog.gz" | head -1 | grep -q "^cnmirbto ($version) " ||
  fail "el changelog no empieza por la versión $version"

# The desktop entry starts the installed program with its icon.
entry="$prefix/share/applications/veltra-host.desktop"
grep -qx 'Exec=veltra-host' "$entry" && grep -qx 'Icon=veltra-host' "$entry" ||
  fail "la entrada de escritorio no llama a veltra-host con su icono"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi

# The software centres' entry: valid for AppStream, launching the installed desktop entry, its
# screenshots the pictures of docs/images and its releases the changelog's, newest first.
metainfo="$prefix/share/metainfo/veltra-host.metainfo.xml"
validation=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate:
$validation"
grep -q '^[EW]:' <<<"$validation" && fail "appstreamcli validate informa:
$validation"
grep -q '<launchable type="desktop-id">veltra-host.desktop</launchable>' "$metainfo" ||
  fail "la entrada de AppStream no lanza veltra-host.desktop"
for picture in $(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo"); do
  [ -e "$prefix/share/doc/cnmirbto/docs/images/$picture" ] ||
    fail "la captura $picture de AppStream no es de docs/images"
done
released=$(sed -n 's|.*<release version="\([^"]*\)" date="\([^"]*\)".*|\1 \2|p' "$metainfo")
changed=$(gzip -dc "$prefix/share/doc/cnmirbto/changelog.gz" | while IFS= read -r line; do
  if [[ $line =~ ^cnmirbto\ \(([^\)]*)\) ]]; then v=${BASH_REMATCH[1]}; fi
  if [[ $line =~ ^\ --\ .*\ \ (.*)$ ]]; then echo "$v $(date -u -d "${BASH_REMATCH[1]}" +%F)"; fi
done)
[ -n "$released" ] && [ "$released" = "$changed" ] ||
  fail "las versiones de AppStream («$released») no son las del changelog («$changed»)"
# The installed completion, through its links, as bash asks it.
bash "$here/test_completion.sh" "$build" "$prefix/share/bash-completion/completions/veltra-host" ||
  fail "la completación instalada no responde"
echo "test_install: instalado y probado en $prefix"

# The Debian package, written away from the build folder's own.
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2; fail "cpack -G DEB falló"; }
deb=$(find "$work/deb" -maxdepth 1 -name 'cnmirbto_*.deb')
[ -n "$deb" ] || fail "cpack no escribió el paquete"
# Private libraries found through RUNPATH need no ldconfig, nor any script to run it; a postrm
# would keep the package in dpkg's "rc" state after apt-get remove.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v -x -E 'control|md5sums|' || true)
[ -z "$scripts" ] || fail "el paquete trae guiones: $scripts"
# Every dependency dpkg-shlibdeps finds in the programs is declared, as it writes it.
root="$work/deb/root"
dpkg-deb -R "$deb" "$root"
mkdir -p "$root/debian" && : >"$root/debian/control"
elves=()
while IFS= read -r f; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] && elves+=("$f")
done < <(find "$root/usr" -type f)
found=$(cd "$root" && dpkg-shlibdeps --ignore-missing-info -O -l"$root/usr/lib/nmirbto" "${elves[@]}" \
        2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p') ||
  { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps falló"; }
[ -n "$found" ] || { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps no encontró dependencias"; }
declared=$(dpkg-deb -f "$deb" Depends)
while IFS= read -r dependency; do
  grep -q -F -x -- "$dependency" < <(sed 's/, /\n/g' <<<"$declared") ||
    fail "el paquete no declara $dependency (Depends: $declared)"
done < <(sed 's/, /\n/g' <<<"$found")
if command -v lintian >/dev/null; then
  tags=$(lintian --pedantic --display-info --display-experimental "$deb" 2>/dev/null) ||
    fail "lintian falló: $tags"
  [ -z "$tags" ] || fail "lintian informa:
$tags"
  echo "test_install: lintian --pedantic sin observaciones en $(basename "$deb")"
fi
