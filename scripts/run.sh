#!/usr/bin/env bash
# Builds Folvara, prepares $HOME/.folvara on first use and starts the program there.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
workdir="$HOME/.folvara"

bash "$repo/scripts/install-deps.sh" run

cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=Release -DFOLVARA_SANITIZE=OFF \
  -DFOLVARA_BUILD_TESTS=OFF -DFOLVARA_BUILD_BENCH=OFF > /dev/null
cmake --build "$repo/build" --target folvara folvara_lrelease -j"$(nproc)"

bash "$repo/scripts/prepare-workdir.sh" "$workdir" "$repo/build"

cd "$workdir"
exec "$repo/build/folvara"
