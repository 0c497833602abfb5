#!/usr/bin/env bash
# Starts a PostgreSQL server with the settings of a real shared server (every commit flushed to disk,
# shared_buffers 256MB, max_wal_size 4GB) for the benchmarks, optionally behind a proxy that delays every
# packet as an office network does, and stops both when the command given ends (or on Ctrl-C).
#   scripts/bench-pg.sh [-p port] [-d delay_ms] [command ...]
# Without a command it prints the HR_BENCH_PG value to use and waits. With -d the benchmarks connect to
# the proxy on port+1, which adds delay_ms each way (0.5 ms each way: 1 ms per round trip).
#   scripts/bench-pg.sh -p 55492 -- build/bench/hr_bench --benchmark_filter=Payslip
set -euo pipefail
cd "$(dirname "$0")/.."
PORT=55492
DELAY=
while getopts "p:d:" opt; do
  case $opt in
    p) PORT=$OPTARG ;;
    d) DELAY=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ "${1:-}" = "--" ] && shift

PG_BIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
PG_DIR=$(mktemp -d /tmp/hr-bench-pg-XXXXXX)
chmod 755 "$PG_DIR"
. scripts/pg-lib.sh  # the working folder is the repository here
PROXY_PID=
stop_all() {
  [ -n "$PROXY_PID" ] && kill "$PROXY_PID" 2>/dev/null || true
  as_pg "'$PG_BIN/pg_ctl' -D '$PG_DIR/data' -m fast stop" >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
}
trap stop_all EXIT INT TERM

as_pg "'$PG_BIN/initdb' -D '$PG_DIR/data' -U postgres -A trust -E UTF8 --locale=C.UTF-8" >/dev/null
as_pg "'$PG_BIN/pg_ctl' -D '$PG_DIR/data' -w -l '$PG_DIR/log' \
  -o \"-p $PORT -k '$PG_DIR' -c listen_addresses=127.0.0.1 -c fsync=on -c synchronous_commit=on \
  -c full_page_writes=on -c shared_buffers=256MB -c max_wal_size=4GB\" start" >/dev/null
"$PG_BIN/psql" -h 127.0.0.1 -p "$PORT" -U postgres -d postgres -q -c "CREATE DATABASE hr_bench" >/dev/null

TARGET=$PORT
if [ -n "$DELAY" ]; then
  TARGET=$((PORT + 1))
  PROXY=${HR_BUILD_DIR:-build}/bench/hr_delay_proxy
  [ -x "$PROXY" ] || cmake --build "${HR_BUILD_DIR:-build}" --target hr_delay_proxy >/dev/null
  "$PROXY" "$TARGET" "$PORT" "$DELAY" &
  PROXY_PID=$!
  sleep 0.5
fi
export HR_BENCH_PG="127.0.0.1:$TARGET/hr_bench"
echo "HR_BENCH_PG=$HR_BENCH_PG"
if [ $# -gt 0 ]; then
  "$@"
else
  echo "Ctrl-C stops the server."
  while true; do sleep 3600; done
fi
