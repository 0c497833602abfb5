#!/usr/bin/env bash
# Installs, builds, starts a throwaway PostgreSQL server, runs every test on SQLite and on PostgreSQL,
# and stops the server whatever happened.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# A folder's tests are two programs, its logic tests (test_<folder>) and its screen tests
# (test_<folder>_screens): naming test_<folder> builds both, as `-R <folder>` runs both.
targets=()
for target in ${HR_BUILD_TARGETS:-}; do
  folder=${target#test_}
  if [ "$folder" != "$target" ] && [ "${folder%_screens}" = "$folder" ] && [ -d "tests/$folder" ]; then
    if compgen -G "tests/$folder/*_test.cpp" >/dev/null; then
      targets+=("$target")
    fi
    if [ -d "tests/$folder/screens" ]; then
      targets+=("${target}_screens")
    fi
  else
    targets+=("$target")
  fi
done
scripts/build.sh ${targets[@]:+--target "${targets[@]}"}

# The formula fuzz target, built with clang (libFuzzer and the sanitizers) in a folder of its own and run
# once over its seed corpus. Skipped when only some targets are built (HR_BUILD_TARGETS).
if [ -z "${HR_BUILD_TARGETS:-}" ]; then
  FUZZ_DIR=${HR_FUZZ_BUILD_DIR:-build-fuzz}
  if [ ! -f "$FUZZ_DIR/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DHR_BUILD_TESTS=OFF -DHR_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build "$FUZZ_DIR" -j"$(nproc)" --target fuzz_formula
  if ! "$FUZZ_DIR/fuzz/fuzz_formula" -runs=0 fuzz/corpus/formula >"$FUZZ_DIR/corpus-run.log" 2>&1; then
    tail -40 "$FUZZ_DIR/corpus-run.log"
    exit 1
  fi
  # Every compile unit of the main build through clang's front end, so that a file only GCC accepts
  # fails here: about 5 minutes on two cores, where a whole clang build would cost as much as the main one.
  python3 scripts/clang-syntax-check.py "${HR_BUILD_DIR:-build}" "$FUZZ_DIR/syntax-check" "${HR_JOBS:-$(nproc)}"
fi

PG_BIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
PG_PORT=${HR_TEST_PG_PORT:-54329}
PG_DIR=$(mktemp -d /tmp/hr-pg-XXXXXX)
chmod 755 "$PG_DIR"
. scripts/pg-lib.sh  # the working folder is the repository here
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

# Once more on SQLite in a shuffled order with the machine's clock in another year, so a test that
# leans on the order or on today's date fails here. The screen sweep (one long test, its clock pinned)
# is left out for time. Replay a failure with the seed and the date printed:
#   HR_TEST_SEED=<seed> HR_TEST_FAKETIME='<date>' scripts/test.sh
seed=${HR_TEST_SEED:-$((RANDOM % 99999 + 1))}
if [ -z "${HR_TEST_FAKETIME:-}" ]; then
  year=$(($(date +%Y) + 1 + RANDOM % 6))
  HR_TEST_FAKETIME=$(date -d "$year-01-01 + $((RANDOM % 366)) days + $((RANDOM % 1440)) minutes" '+%Y-%m-%d %H:%M:%S')
fi
echo "乱序再测 (SQLite): HR_TEST_SEED=$seed HR_TEST_FAKETIME='$HR_TEST_FAKETIME'"
GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed faketime -f "@$HR_TEST_FAKETIME" \
  ctest --output-on-failure -j"$(nproc)" -L sqlite -E '^sweep\.' "$@"
