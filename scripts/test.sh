#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh                 release build in build/
#   SANITIZE=ON scripts/test.sh     AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
#   JOBS=4 scripts/test.sh          at most 4 compilers and tests at a time (all cores by default)
# Under CI=true (set by .ci/run and most CI services) any compiler warning
# fails the build.
# The tests need GoogleTest, Google Benchmark and, for the image checks that
# are otherwise skipped, ImageMagick and netpbm (Debian: apt-get install
# libgtest-dev libbenchmark-dev imagemagick netpbm).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=${SANITIZE:-OFF}
if [ "$sanitize" = ON ]; then
  dir=build-sanitize
  type=Debug
  # Leak checking is on; any report fails the run.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # The brute-force property tests of the placement bounds take up to about
  # a minute each here when alone, twice that side by side with the rest.
  timeout=300
else
  dir=build
  type=Release
  timeout=120
fi

werror=OFF
if [ "${CI:-}" = true ]; then werror=ON; fi

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DSANITIZE="$sanitize" -DWARNINGS_AS_ERRORS="$werror" \
  -DBUILD_TESTING=ON -DTEST_TIMEOUT="$timeout" >/dev/null
jobs=${JOBS:-$(nproc)}
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
