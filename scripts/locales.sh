#!/usr/bin/env bash
# Compiles the regional settings the hosts are tried under into a folder of the build, so that a
# machine holding only the C locale has them too: glibc reads them through LOCPATH=FOLDER.
#   scripts/locales.sh FOLDER
set -euo pipefail
dir=$1
mkdir -p "$dir"
for name in es_CO de_DE ar_EG fa_IR en_US; do
  [ -f "$dir/$name.UTF-8/LC_NUMERIC" ] && continue
  localedef --no-archive -i "$name" -f UTF-8 "$dir/$name.UTF-8"
done
