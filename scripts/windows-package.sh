#!/usr/bin/env bash
# Makes the Windows installer and the zip from a built windows-release tree:
#   scripts/windows-package.sh BUILD_DIR OUT_DIR
# leaves OUT_DIR/cnmirbto-<version>-setup.exe and OUT_DIR/cnmirbto-<version>-windows.zip (whose
# one folder, cnmirbto-<version>, holds the same files the installer installs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "windows-package: $build is not configured" >&2; exit 1; }
name=cnmirbto-$version
work="$build/package"
rm -rf "$work" && mkdir -p "$work"
stage="$work/$name"
cmake --install "$build" --prefix "$stage" >/dev/null
# Shipped without symbols: the programs and the third-party DLLs alike.
find "$stage" -type f \( -name '*.exe' -o -name '*.dll' -o -name '*.odvl' \) -print0 |
  xargs -0 x86_64-w64-mingw32-strip --strip-unneeded

# One File line per file, one Delete line per file and one RMDir per folder, deepest first, so
# that the uninstaller takes away exactly what the installer put there.
(
  cd "$stage"
  find . -type d ! -name . | sort | while read -r d; do
    d=${d#./}
    printf 'SetOutPath "$INSTDIR\\%s"\n' "${d//\//\\}"
    find "$d" -maxdepth 1 -type f | sort | while read -r f; do
      printf 'File "/oname=%s" "%s"\n' "$(basename "$f")" "$stage/$f"
    done
  done
  printf 'SetOutPath "$INSTDIR"\n'
  find . -maxdepth 1 -type f | sort | while read -r f; do
    f=${f#./}
    printf 'File "%s"\n' "$stage/$f"
  done
) >"$work/files.nsh"
(
  cd "$stage"
  find . -type f | sort | while read -r f; do
    f=${f#./}
    printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
  done
  find . -type d ! -name . | sort -r | while read -r d; do
    d=${d#./}
    printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
  done
) >"$work/remove.nsh"

makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$work/files.nsh" \
  -DREMOVE="$work/remove.nsh" -DOUTFILE="$out/$name-setup.exe" \
  "$root/packaging/windows/cnmirbto.nsi" >"$work/makensis.log" ||
  { cat "$work/makensis.log" >&2; exit 1; }
rm -f "$out/$name-windows.zip"
(cd "$work" && cmake -E tar cf "$out/$name-windows.zip" --format=zip "$name")
echo "$out/$name-setup.exe"
echo "$out/$name-windows.zip"
