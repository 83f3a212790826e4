#!/usr/bin/env bash
# The installer, as an accountant's machine meets it: a silent install (/S) into a fresh Wine
# prefix installs exactly the zip's files, the Start menu entry and the uninstall entry with its
# version and publisher; the installed programs run from there alone (the demo generator, a batch
# run, veltra-host's deployment check); the uninstaller then takes away all it installed and
# leaves the user's settings and run history.
# Usage: test_installer.sh SETUP_EXE ZIP VERSION WINE_WRAPPER
set -euo pipefail
setup=$(realpath "$1")
zip=$(realpath "$2")
version=$3
wine=$4
work=$(mktemp -d /tmp/nmirbto-installer.XXXXXX)
export WINEPREFIX="$work/prefix"
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "test_installer: $*" >&2; exit 1; }
# Nothing from the build: the installed programs find all they load beside themselves.
run() { NMIRBTO_WINE_BARE=1 xvfb-run -a "$wine" "$@"; }
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }

strings -el "$setup" | grep -qx "$version" || fail "el instalador no lleva la versión $version"
strings -el "$setup" | grep -qx "Veltra" || fail "el instalador no lleva el editor"

run "$setup" /S || fail "la instalación terminó con $?"
dir="$WINEPREFIX/drive_c/Program Files/Veltra/CNmIRbto"
[ -d "$dir" ] || fail "no se instaló en Program Files\\Veltra\\CNmIRbto"

# Exactly the zip's files, and the uninstaller.
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
expected=$( (cd "$work/zip"/cnmirbto-"$version" && find . -type f; echo ./desinstalar.exe) | sort)
installed=$(cd "$dir" && find . -type f | sort)
[ "$installed" = "$expected" ] ||
  fail "lo instalado no es lo del zip: $(diff <(echo "$expected") <(echo "$installed") | head -20)"
(cd "$work/zip"/cnmirbto-"$version" && find . -type f -print0) | while IFS= read -r -d '' f; do
  cmp -s "$work/zip/cnmirbto-$version/$f" "$dir/$f" || fail "$f instalado no es el del zip"
done

menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
[ -f "$menu/Interfaz Contable Brivanta - SAP.lnk" ] || fail "sin la entrada del menú Inicio"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\CNmIRbto'
reg=$(run reg query "$key" 2>/dev/null | tr -d '\r') || fail "sin la entrada de desinstalación"
grep -qE "DisplayVersion[[:space:]]+REG_SZ[[:space:]]+$version$" <<<"$reg" ||
  fail "la entrada de desinstalación no lleva la versión: $reg"
grep -qE "Publisher[[:space:]]+REG_SZ[[:space:]]+Veltra$" <<<"$reg" ||
  fail "la entrada de desinstalación no lleva el editor: $reg"

# The installed programs, from a folder of their own.
cd "$work"
windir='C:\Program Files\Veltra\CNmIRbto'
run "$windir\\nmirbto-demo-db.exe" --sqlite "$(winpath "$work/demo.sqlite")" --employees 20 \
  --months 1 --seed 3 --quiet || fail "nmirbto-demo-db.exe terminó con $?"
out=$(run "$windir\\veltra-host.exe" --check --db "$(winpath "$work/demo.sqlite")" | tr -d '\r') ||
  fail "veltra-host.exe --check terminó con $?: $out"
grep -q '^getServerNameNetW: VNmIRbtoBD.VNmIRbto$' <<<"$out" || fail "--check sin identidad: $out"
out=$(run "$windir\\nmirbto-export.exe" --db "$(winpath "$work/demo.sqlite")" --company 1 \
  --report parafiscales --from 2024-12-01 --to 2024-12-31 \
  --out "$(winpath "$work/parafiscales.csv")" | tr -d '\r') ||
  fail "nmirbto-export.exe terminó con $?: $out"
[ -s "$work/parafiscales.csv" ] && [ -s "$work/ENCABEZADO_parafiscales.csv" ] ||
  fail "nmirbto-export.exe no escribió los dos archivos: $out"

# The user's own files, which the uninstaller leaves.
user=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData | grep -v /Public/ | head -1)
mkdir -p "$user/Roaming/veltra" "$user/Local/veltra"
printf 'Motor=sqlite\r\n' >>"$user/Roaming/veltra/conexion.ini"
printf 'corrida\r\n' >>"$user/Local/veltra/historial-prueba.txt"
mine=$(cd "$user" && find Roaming/veltra Local/veltra -type f | sort)

# The uninstaller waits when told its folder (_?=); Wine would quote an argument with a space,
# which NSIS does not read, so the folder goes in two parts that Wine joins with the space.
run "$windir\\desinstalar.exe" /S '_?=C:\Program' 'Files\Veltra\CNmIRbto' ||
  fail "la desinstalación terminó con $?"
# Run from its folder, the uninstaller cannot take itself away: its caller does.
left=$(cd "$dir" && find . ! -name . | sort)
[ "$left" = "./desinstalar.exe" ] || fail "la desinstalación dejó: $left"
rm "$dir/desinstalar.exe" && rmdir "$dir"
[ ! -e "$menu/Interfaz Contable Brivanta - SAP.lnk" ] || fail "quedó la entrada del menú Inicio"
! run reg query "$key" >/dev/null 2>&1 || fail "quedó la entrada de desinstalación"
[ "$(cd "$user" && find Roaming/veltra Local/veltra -type f | sort)" = "$mine" ] ||
  fail "la desinstalación tocó la configuración o el historial del usuario"
echo "test_installer: instalado, probado y desinstalado en $WINEPREFIX"
