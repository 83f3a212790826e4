#!/usr/bin/env bash
# Cross-builds the third-party part of the Windows build (Qt's base modules, OpenSSL, libpq,
# SQLite, GoogleTest) from Debian's source packages with Debian's MinGW-w64, once, into a cache
# folder outside the work tree. The folder's name is a digest of every version and option below,
# so a change to any of them builds a new prefix and an unchanged one is reused by later builds
# and CI runs.
#
#   bash scripts/windows-deps.sh            build what is missing, print the prefix
#   bash scripts/windows-deps.sh --prefix   print the prefix only (built or not)
#   bash scripts/windows-deps.sh --check    exit 0 when the prefix is complete
set -euo pipefail
shopt -s inherit_errexit
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
CACHE_ROOT=${NMIRBTO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nmirbto/windows}
SRC="$CACHE_ROOT/src"
JOBS=${NMIRBTO_JOBS:-$(nproc)}
TRIPLE=x86_64-w64-mingw32

# Qt's host tools (moc, rcc, uic) come from Debian's qt6-base-dev, so the cross Qt must be the
# same source version.
QT_SRC_VERSION=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || echo missing)
OPENSSL_SRC_VERSION=3.0.20-1~deb12u2
PG_SRC_VERSION=15.18-0+deb12u1
SQLITE_SRC_VERSION=3.40.1-2+deb12u2
GTEST_VERSION=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo missing)
MINGW_VERSION=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix 2>/dev/null || echo missing)

# Only what the product uses: Core, Gui, Widgets, Test and the Windows platform plugin. The
# source package leaves out the tablet header wintab.h, hence no tablet events. Without Direct2D
# Qt's Windows plugin still asks for the DirectWrite 3 font database that only a Direct2D build of
# Qt Gui holds, so that goes too (fonts come through DirectWrite 2).
QT_OPTIONS="-release -shared -nomake examples -nomake tests -no-opengl -no-dbus -qt-zlib -qt-pcre
 -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz -no-feature-sql -no-feature-network
 -no-feature-printsupport -no-feature-concurrent -no-feature-xml -no-feature-tabletevent
 -no-feature-direct2d -no-feature-directwrite3 -no-feature-vulkan -no-feature-imageformatplugin"
OPENSSL_OPTIONS="mingw64 --cross-compile-prefix=$TRIPLE- --libdir=lib shared no-tests"
PG_OPTIONS="--host=$TRIPLE --with-openssl --without-readline --without-zlib --without-icu"
SQLITE_OPTIONS="-O2 -DSQLITE_THREADSAFE=1"
GTEST_OPTIONS="-DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF"

KEY_TEXT="qt6-base=$QT_SRC_VERSION [$QT_OPTIONS]
openssl=$OPENSSL_SRC_VERSION [$OPENSSL_OPTIONS]
postgresql-15=$PG_SRC_VERSION [$PG_OPTIONS]
sqlite3=$SQLITE_SRC_VERSION [$SQLITE_OPTIONS]
googletest=$GTEST_VERSION [$GTEST_OPTIONS]
mingw=$MINGW_VERSION"
KEY=$(printf '%s' "$KEY_TEXT" | sha256sum | cut -c1-16)
PREFIX="$CACHE_ROOT/$KEY"
BUILD="$CACHE_ROOT/build-$KEY"

PARTS=(runtime translations openssl libpq sqlite gtest qt)
complete() {
  local part
  for part in "${PARTS[@]}"; do [ -f "$PREFIX/.stamp-$part" ] || return 1; done
}
case "${1:-}" in
  --prefix) echo "$PREFIX"; exit 0 ;;
  --check) complete; exit ;;
esac
if [ $# -eq 0 ] && complete; then echo "$PREFIX"; exit 0; fi

log() { echo "windows-deps: $*" >&2; }
mkdir -p "$SRC" "$PREFIX" "$BUILD"
printf '%s\n' "$KEY_TEXT" >"$PREFIX/versions.txt"

# The source packages come through apt with a sources list and package lists of their own, so
# the machine's binary package lists stay as they are.
fetch() { # package version
  local pkg=$1 ver=$2
  ls "$SRC/${pkg}_${ver#*:}.dsc" >/dev/null 2>&1 && return 0
  local mirror
  # The Debian archive that apt already uses (its main suite, not the security one).
  mirror=$( (cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources 2>/dev/null || true) |
    grep -oE '^(URIs:|deb) +https?://[^ ]+' | awk '{print $2}' | grep -E '/debian/?$' | head -1)
  [ -n "$mirror" ] || { log "no Debian archive in apt's sources"; return 1; }
  mkdir -p "$SRC/lists/partial"
  echo "deb-src $mirror bookworm main" >"$SRC/sources.list"
  local apt=(-o "Dir::Etc::SourceList=$SRC/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$SRC/lists" -o APT::Sandbox::User=root)
  [ -f "$SRC/lists/.updated" ] || { apt-get "${apt[@]}" update -qq && touch "$SRC/lists/.updated"; }
  (cd "$SRC" && apt-get "${apt[@]}" source --download-only -qq "$pkg=$ver")
}
unpack() { # package version -> prints the unpacked folder
  local pkg=$1 ver=$2 dir="$BUILD/src-$1"
  if [ ! -d "$dir" ]; then
    fetch "$pkg" "$ver" >&2
    dpkg-source --no-check -x "$SRC/${pkg}_${ver#*:}.dsc" "$dir" >/dev/null
  fi
  echo "$dir"
}
done_stamp() { [ -f "$PREFIX/.stamp-$1" ]; }
stamp() { touch "$PREFIX/.stamp-$1"; }

build_qt() {
  done_stamp qt && return 0
  log "Qt $QT_SRC_VERSION (about 20 minutes on a shared machine)"
  local src; src=$(unpack qt6-base "$QT_SRC_VERSION")
  rm -rf "$BUILD/qt" && mkdir -p "$BUILD/qt"
  # shellcheck disable=SC2086
  (cd "$BUILD/qt" && "$src/configure" -prefix "$PREFIX" -xplatform win32-g++ -qt-host-path /usr \
    $QT_OPTIONS -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$BUILD/qt-configure.log" 2>&1) ||
    { tail -40 "$BUILD/qt-configure.log" >&2; return 1; }
  (cd "$BUILD/qt" && cmake --build . --parallel "$JOBS" >"$BUILD/qt-build.log" 2>&1 &&
    cmake --install . >"$BUILD/qt-install.log" 2>&1) ||
    { grep -m5 -B2 -A8 -E 'error|FAILED' "$BUILD/qt-build.log" >&2; return 1; }
  stamp qt
}

build_openssl() {
  done_stamp openssl && return 0
  log "OpenSSL $OPENSSL_SRC_VERSION"
  local src; src=$(unpack openssl "$OPENSSL_SRC_VERSION")
  # shellcheck disable=SC2086
  (cd "$src" && ./Configure $OPENSSL_OPTIONS --prefix="$PREFIX" --openssldir="$PREFIX/ssl" &&
    make -j"$JOBS" build_sw && make install_sw) >"$BUILD/openssl.log" 2>&1 ||
    { tail -30 "$BUILD/openssl.log" >&2; return 1; }
  stamp openssl
}

build_libpq() {
  done_stamp libpq && return 0
  build_openssl
  log "libpq $PG_SRC_VERSION"
  local src; src=$(unpack postgresql-15 "$PG_SRC_VERSION")
  # shellcheck disable=SC2086
  (cd "$src" && ./configure $PG_OPTIONS --prefix="$PREFIX" \
      --with-includes="$PREFIX/include" --with-libraries="$PREFIX/lib" &&
    make -C src/interfaces/libpq -j"$JOBS" &&
    make -C src/interfaces/libpq install) >"$BUILD/libpq.log" 2>&1 ||
    { tail -30 "$BUILD/libpq.log" >&2; return 1; }
  install -m644 "$src/src/include/postgres_ext.h" "$src/src/include/pg_config_ext.h" \
    "$src/src/interfaces/libpq/libpq-fe.h" "$PREFIX/include/"
  stamp libpq
}

build_sqlite() {
  done_stamp sqlite && return 0
  log "SQLite $SQLITE_SRC_VERSION"
  local src; src=$(unpack sqlite3 "$SQLITE_SRC_VERSION")
  # The amalgamation is made on the host (it needs only tclsh), then cross-compiled as one DLL.
  (mkdir -p "$BUILD/sqlite" && cd "$BUILD/sqlite" && "$src/configure" --disable-tcl >/dev/null &&
    make sqlite3.c &&
    # shellcheck disable=SC2086
    $TRIPLE-gcc-posix $SQLITE_OPTIONS -shared -o sqlite3.dll sqlite3.c \
      -Wl,--out-implib,libsqlite3.dll.a -DSQLITE_API='__declspec(dllexport)') \
    >"$BUILD/sqlite.log" 2>&1 || { tail -30 "$BUILD/sqlite.log" >&2; return 1; }
  mkdir -p "$PREFIX/bin" "$PREFIX/lib" "$PREFIX/include"
  install -m644 "$BUILD/sqlite/sqlite3.dll" "$PREFIX/bin/"
  install -m644 "$BUILD/sqlite/libsqlite3.dll.a" "$PREFIX/lib/"
  install -m644 "$BUILD/sqlite/sqlite3.h" "$BUILD/sqlite/sqlite3ext.h" "$PREFIX/include/"
  stamp sqlite
}

build_gtest() {
  done_stamp gtest && return 0
  log "GoogleTest $GTEST_VERSION"
  # shellcheck disable=SC2086
  (cmake -S /usr/src/googletest -B "$BUILD/gtest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$PREFIX" $GTEST_OPTIONS &&
    cmake --build "$BUILD/gtest" --parallel "$JOBS" && cmake --install "$BUILD/gtest") \
    >"$BUILD/gtest.log" 2>&1 || { tail -30 "$BUILD/gtest.log" >&2; return 1; }
  stamp gtest
}

build_runtime() {
  done_stamp runtime && return 0
  # The MinGW runtime DLLs the programs need beside them.
  mkdir -p "$PREFIX/bin"
  local f
  for f in libstdc++-6.dll libgcc_s_seh-1.dll; do
    install -m644 "$($TRIPLE-g++-posix -print-file-name="$f")" "$PREFIX/bin/"
  done
  install -m644 /usr/$TRIPLE/lib/libwinpthread-1.dll "$PREFIX/bin/"
  stamp runtime
}

build_translations() {
  done_stamp translations && return 0
  # Qt's own texts in Spanish: the .qm files do not depend on the platform, so they are Debian's
  # (qt6-translations-l10n), where the cross-built Qt looks for them.
  mkdir -p "$PREFIX/translations"
  install -m644 /usr/share/qt6/translations/qtbase_es.qm /usr/share/qt6/translations/qt_es.qm \
    "$PREFIX/translations/"
  stamp translations
}

started=$(date +%s)
only=("$@")
[ ${#only[@]} -gt 0 ] || only=("${PARTS[@]}")
for part in "${only[@]}"; do "build_$part"; done
if [ $# -eq 0 ]; then
  rm -rf "$BUILD"
  log "done in $(($(date +%s) - started)) s: $PREFIX"
fi
echo "$PREFIX"
