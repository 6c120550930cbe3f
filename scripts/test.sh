#!/usr/bin/env bash
# Installs what is missing, builds Folvara with the sanitizers and runs every test.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"

bash "$repo/scripts/install-deps.sh" test

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DFOLVARA_SANITIZE=ON > /dev/null
cmake --build "$build" -j"$(nproc)"

cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 300
