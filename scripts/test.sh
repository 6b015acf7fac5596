#!/usr/bin/env bash
# Builds everything and runs every test suite: C++ (CTest), TypeScript unit
# and component tests, integration tests against a real dev backend, and the
# end-to-end tests of the real host under Xvfb. Runs all suites, then fails if
# any failed.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh || exit 1
scripts/build.sh || exit 1

failed=()
suite() {
  local name=$1; shift
  echo "==> $name"
  if "$@"; then echo "==> $name: ok"; else echo "==> $name: FAILED"; failed+=("$name"); fi
}

suite "C++ tests" ctest --test-dir build --output-on-failure --timeout 300 -j"$(nproc)"
suite "TypeScript unit tests" npx --no-install vitest run
if compgen -G "backend/**/*.integration.test.ts" >/dev/null || ls backend/*.integration.test.ts >/dev/null 2>&1; then
  suite "Integration tests" npx --no-install vitest run --config vitest.integration.config.ts
fi
if ls tests/e2e/*.e2e.test.ts >/dev/null 2>&1; then
  # -noreset: Xvfb otherwise resets whenever its last client leaves, and a
  # host started between two tests during that reset cannot open the display.
  suite "End-to-end tests" xvfb-run -a -s "-noreset -screen 0 1280x800x24" dbus-run-session -- \
    npx --no-install vitest run --config vitest.e2e.config.ts
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
