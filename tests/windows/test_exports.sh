#!/usr/bin/env bash
# The module's export table, as the Windows loader and the host suite read it: exactly the twelve
# entry points, each under its plain name (no stdcall "@N" suffix, no leading underscore, no C++
# mangling), and nothing else.
# Usage: test_exports.sh MODULE OBJDUMP
set -euo pipefail
module=$1
objdump=${2:-x86_64-w64-mingw32-objdump}
fail() { echo "test_exports: $*" >&2; exit 1; }
expected=(CambiarAltura CambiarTamano CambiarTamanoW VOpLoadDll VOpLoadDllW VOpUnLoadDll
  getServerGuidNet getServerGuidNetW getServerNameNet getServerNameNetW getServerPublicT
  getServerPublicTW)

dump=$("$objdump" -p "$module") || fail "$objdump no lee $module"
grep -qE '^Name[[:space:]]+[0-9a-f]+ CNmIRbto\.odvl$' <<<"$dump" ||
  fail "la tabla de exportaciones no nombra CNmIRbto.odvl"
# The rows of "[Ordinal/Name Pointer] Table": "	[   3] VOpLoadDll".
names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
  sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]\+\([^[:space:]]\+\).*$/\1/p' | sort)
[ -n "$names" ] || fail "sin tabla de nombres exportados en $module"
want=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$names" != "$want" ]; then
  echo "exportados:" >&2; sed 's/^/  /' <<<"$names" >&2
  fail "se esperaban exactamente: ${expected[*]}"
fi
echo "test_exports: ${#expected[@]} entradas con su nombre"
