#!/usr/bin/env bash
# The main job on the embedded SQLite default: build, make the demo database when it is missing,
# and run what the module offers on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
bin="$root/build/bin"
out="${1:-$root/out}"
mkdir -p "$out"
db="$out/demo.sqlite"
if [ ! -f "$db" ] && [ -x "$bin/nmirbto-demo-db" ]; then
  "$bin/nmirbto-demo-db" --sqlite "$db" --employees 300 --months 12 --seed 7
fi
if [ -x "$bin/nmirbto-export" ]; then
  QT_QPA_PLATFORM=offscreen "$bin/nmirbto-export" --db "$db" --company 1 --report nomina \
    --from 2024-12-01 --to 2024-12-31 --prototype 1 --out "$out/nomina-2024-12.csv"
  QT_QPA_PLATFORM=offscreen "$bin/nmirbto-export" --db "$db" --company 1 --report registro-terceros \
    --from 2024-01-01 --to 2024-12-31 --out "$out/terceros-2024.csv"
  echo "demo: files written in $out"
else
  echo "demo: the batch host is not built yet; built so far:" && ls "$bin"
fi
