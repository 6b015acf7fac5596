#!/usr/bin/env bash
# Builds Quorvel and runs it against the local dev backend (with demo data).
# Under a desktop session the window opens there; on a machine without a
# display it runs under Xvfb (nothing visible, useful for a smoke test).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
scripts/build.sh
scripts/register-desktop.sh

backend_bin=build/dev-backend/quorvel-dev-backend
host_bin=build/host/quorvel
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/quorvel-dev-backend"
mkdir -p "$data_dir"

backend_pid=""
if ! curl -s -o /dev/null "http://127.0.0.1:54321/auth/v1/health"; then
  "$backend_bin" --db "$data_dir/dev.sqlite3" --seed demo --dev-endpoints &
  backend_pid=$!
  for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:54321/auth/v1/health" && break
    sleep 0.1
  done
fi
cleanup() { [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null; true; }
trap cleanup EXIT

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$host_bin"
else
  echo "run: no display; running under Xvfb" >&2
  xvfb-run -a -s -noreset dbus-run-session -- "$host_bin"
fi
