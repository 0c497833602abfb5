#!/usr/bin/env bash
# Installs, builds, starts a throwaway PostgreSQL server, runs every test on SQLite and on PostgreSQL,
# and stops the server whatever happened.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh ${HR_BUILD_TARGETS:+--target $HR_BUILD_TARGETS}

PG_BIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
PG_PORT=${HR_TEST_PG_PORT:-54329}
PG_DIR=$(mktemp -d /tmp/hr-pg-XXXXXX)
chmod 755 "$PG_DIR"
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres "$PG_DIR"
    su postgres -s /bin/sh -c "$*"
  else
    sh -c "$*"
  fi
}
stop_pg() {
  as_pg "'$PG_BIN/pg_ctl' -D '$PG_DIR/data' -m immediate stop" >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
}
trap stop_pg EXIT

as_pg "'$PG_BIN/initdb' -D '$PG_DIR/data' -U postgres -A trust -E UTF8 --locale=C.UTF-8" >/dev/null
as_pg "'$PG_BIN/pg_ctl' -D '$PG_DIR/data' -w -l '$PG_DIR/log' \
  -o \"-p $PG_PORT -k '$PG_DIR' -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200\" start" >/dev/null

# A role with read/write rights only, as workstations use a shared server; tests grant it their tables.
"$PG_BIN/psql" -h 127.0.0.1 -p "$PG_PORT" -U postgres -d postgres -q \
  -c "CREATE ROLE hr_rw LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE" >/dev/null

export HR_TEST_PG="127.0.0.1:$PG_PORT"
export HR_TEST_PG_RW_USER=hr_rw
export QT_QPA_PLATFORM=offscreen
cd "${HR_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"
