#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests or benchmarks), and starts it on its
# embedded SQLite database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh --target yuntai
exec "${HR_BUILD_DIR:-build}/src/app/yuntai" "$@"
