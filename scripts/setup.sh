#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: says nothing when all is there.
#   scripts/setup.sh             what the Linux build and its tests need
#   scripts/setup.sh --windows   and what the Windows build needs: the MinGW-w64 cross compilers,
#                                Wine, NSIS, and the tools that unpack and prepare the source
#                                packages of the third-party part (scripts/windows-deps.sh)
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev sqlite3 libpq-dev postgresql-15 postgresql-client-15 openssl
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev clang-format valgrind
  xvfb xauth xdotool openbox
  lintian systemd appstream python3-jsonschema bash-completion
  clang-tidy
  fonts-liberation qt6-translations-l10n
  locales
)
if [ "${1:-}" = --windows ]; then
  PACKAGES+=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev wine64 nsis dpkg-dev tcl perl make util-linux
  )
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
