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
  umask 022
  # A second server that speaks TLS alone, on loopback, with a certificate of a test authority:
  # the first one has no TLS, so that its refusals of sslmode=require stay tested too.
  if command -v openssl >/dev/null; then
    tls="$dir/tls"
    mkdir -p "$tls"
    (
      cd "$tls"
      for ca in ca other-ca; do
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=nmirbto $ca" \
          -keyout "$ca.key" -out "$ca.crt" >/dev/null 2>&1
      done
      openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key \
        -out server.csr >/dev/null 2>&1
      printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >server.ext
      openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
        -extfile server.ext -out server.crt >/dev/null 2>&1
      chmod 600 server.key
    )
    [ "$(id -u)" -eq 0 ] && chown -R postgres "$tls"
    tls_port=$((port + 1))
    as_owner "$BIN/initdb" -D "$tls/data" -U postgres --auth-local=trust \
      --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$tls/initdb.log" 2>&1
    cat >"$tls/data/pg_hba.conf" <<HBA
local all postgres trust
hostssl all all 127.0.0.1/32 scram-sha-256
HBA
    as_owner "$BIN/pg_ctl" -D "$tls/data" -l "$tls/server.log" -w -t 60 \
      -o "-k $tls -p $tls_port -c listen_addresses=127.0.0.1 -c fsync=off -c ssl=on -c ssl_cert_file=$tls/server.crt -c ssl_key_file=$tls/server.key" start >/dev/null
    tls_psql=(as_owner "$BIN/psql" -h "$tls" -p "$tls_port" -U postgres -qAt -v ON_ERROR_STOP=1)
    "${tls_psql[@]}" -d postgres -c "CREATE ROLE veltra LOGIN PASSWORD '$password'" \
      -c "CREATE DATABASE nomina_tls OWNER veltra" >/dev/null
    "${tls_psql[@]}" -d nomina_tls -c "SET ROLE veltra" -f "$(cd "$(dirname "$0")/.." && pwd)/db/schema/postgresql.sql" >/dev/null
    cat >>"$dir/env.sh" <<ENV
export VELTRA_TEST_PG_TLS_PORT='$tls_port'
export VELTRA_TEST_PG_TLS_DB='nomina_tls'
export VELTRA_TEST_PG_TLS_CA='$tls/ca.crt'
export VELTRA_TEST_PG_TLS_OTHER_CA='$tls/other-ca.crt'
ENV
  fi
  [ "$(id -u)" -eq 0 ] && chmod 755 "$dir" || true
  ;;
stop)
  if [ -d "$dir/tls/data" ]; then
    as_owner "$BIN/pg_ctl" -D "$dir/tls/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  if [ -d "$dir/data" ]; then
    as_owner "$BIN/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*) echo "usage: pg.sh start|stop DIR" >&2; exit 2 ;;
esac
