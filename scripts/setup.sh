#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: says nothing when all is there.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev sqlite3 libpq-dev postgresql-15 postgresql-client-15
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev clang-format valgrind
  xvfb xauth xdotool openbox
  lintian systemd appstream python3-jsonschema bash-completion
  clang-tidy
  fonts-liberation qt6-translations-l10n
  locales
)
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
