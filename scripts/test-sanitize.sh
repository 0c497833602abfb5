#!/usr/bin/env bash
# Builds the program's libraries and test programs with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder of their own (build-asan/) and runs the SQLite suites there: a bad read or write, a use after free,
# a call on an object of the wrong type or an overflow stops the test that met it. The screen sweep joins
# with HR_ASAN_SWEEP=1. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${HR_ASAN_BUILD_DIR:-build-asan}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHR_SANITIZE=ON \
    -DHR_BUILD_BENCH=OFF -DHR_BUILD_FUZZ=OFF "${launcher[@]}" >/dev/null
fi

targets=(session_run)
for dir in tests/*/; do
  folder=$(basename "$dir")
  case $folder in support|layout|session|sweep) continue ;; esac
  # A folder's logic tests (test_<folder>) and its screen tests (test_<folder>_screens, tests/<folder>/screens/).
  if compgen -G "${dir}*_test.cpp" >/dev/null; then
    targets+=("test_$folder")
  fi
  if [ -d "${dir}screens" ]; then
    targets+=("test_${folder}_screens")
  fi
done
exclude='^(sweep\.|layout\.)'
if [ -n "${HR_ASAN_SWEEP:-}" ]; then
  targets+=(test_sweep)
  exclude='^layout\.'
fi
HR_BUILD_DIR=$BUILD_DIR scripts/build.sh --target "${targets[@]}"

# Qt's own libraries are not instrumented and keep their caches to the end: leaks are not looked for.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -j"${HR_JOBS:-$(nproc)}" -L sqlite -E "$exclude" "$@"
