#!/usr/bin/env bash
# Builds the UI into dist/. Without an explicit anon key the build takes the
# one of the dev backend's default secret, so a local build talks to it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${QUORVEL_BACKEND_ANON_KEY:-}" ]; then
  bin="${QUORVEL_DEV_BACKEND_BIN:-build/dev-backend/quorvel-dev-backend}"
  if [ -x "$bin" ]; then
    QUORVEL_BACKEND_ANON_KEY="$("$bin" --print-anon-key)"
    export QUORVEL_BACKEND_ANON_KEY
  fi
fi
assets/build-pictures.sh
npx --no-install tsc --noEmit -p tsconfig.json
npx --no-install vite build --logLevel warn
