#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on its embedded SQLite database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec "${HR_BUILD_DIR:-build}/src/app/yuntai" "$@"
