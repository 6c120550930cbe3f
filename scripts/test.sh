#!/usr/bin/env bash
# Installs what is missing, builds Folvara with the sanitizers and runs every test.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
# A build directory of its own: the sanitizer build never overwrites the Release build of
# scripts/run.sh in build/, so switching between the two scripts rebuilds nothing.
build="${FOLVARA_TEST_BUILD_DIR:-$repo/build-test}"

bash "$repo/scripts/install-deps.sh" test

# Every option is given, so a build directory configured by hand gets the test settings.
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DFOLVARA_SANITIZE=ON \
  -DFOLVARA_BUILD_TESTS=ON -DFOLVARA_BUILD_BENCH=ON > /dev/null
cmake --build "$build" -j"$(nproc)"

cd "$build"
ctest --output-on-failure --no-tests=error -j"$(nproc)" --timeout 300
