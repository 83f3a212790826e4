#!/usr/bin/env bash
# A throw-away PostgreSQL 15 server for the tests and benchmarks, on a Unix socket in its own
# folder (and loopback), started and stopped by the test command.
#   pg.sh start DIR   -> initdb, start, write DIR/env.sh with the VELTRA_TEST_PG_* variables
#   pg.sh stop DIR
set -euo pipefail
cmd=${1:?start|stop}; dir=${2:?folder}
BIN=/usr/lib/postgresql/15/bin
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case "$cmd" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  data="$dir/data"
  port=$(( 20000 + RANDOM % 20000 ))
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  as_owner "$BIN/initdb" -D "$data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
  cat >"$data/pg_hba.conf" <<HBA
local all postgres trust
local all all scram-sha-256
host all all 127.0.0.1/32 scram-sha-256
HBA
  as_owner "$BIN/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir -p $port -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" start >/dev/null
  as_owner "$BIN/psql" -h "$dir" -p "$port" -U postgres -d postgres -qAt -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE veltra LOGIN CREATEDB PASSWORD '$password'" >/dev/null
  umask 077
  cat >"$dir/env.sh" <<ENV
export VELTRA_TEST_PG_HOST='$dir'
export VELTRA_TEST_PG_PORT='$port'
export VELTRA_TEST_PG_USER='veltra'
export VELTRA_TEST_PG_PASSWORD='$password'
export VELTRA_TEST_PG_ADMIN='postgres'
ENV
  [ "$(id -u)" -eq 0 ] && chmod 755 "$dir" || true
  ;;
stop)
  if [ -d "$dir/data" ]; then
    as_owner "$BIN/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*) echo "usage: pg.sh start|stop DIR" >&2; exit 2 ;;
esac
