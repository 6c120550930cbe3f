#!/usr/bin/env bash
# Installs what is missing, builds Folvara with the sanitizers and runs every test.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"

bash "$repo/scripts/install-deps.sh" test

# Every option is given: the build directory may come from scripts/run.sh with other settings.
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DFOLVARA_SANITIZE=ON \
  -DFOLVARA_BUILD_TESTS=ON -DFOLVARA_BUILD_BENCH=ON > /dev/null
cmake --build "$build" -j"$(nproc)"

cd "$build"
ctest --output-on-failure --no-tests=error -j"$(nproc)" --timeout 300
