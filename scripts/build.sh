#!/usr/bin/env bash
# Configures and builds every native part; the host's build also builds and
# packs the UI bundle. Build tree: build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE="${QUORVEL_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build build -j"$(nproc)"
