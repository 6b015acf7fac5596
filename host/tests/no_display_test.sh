#!/usr/bin/env bash
# Without any display the host must end at once with one line on stderr and
# status 101, not crash. Usage: no_display_test.sh <host binary>
set -uo pipefail
err=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$1" 2>&1 >/dev/null)
status=$?
lines=$(printf '%s' "$err" | grep -c '')
echo "stderr: $err"
[ "$status" -eq 101 ] || { echo "FAIL: exit status $status, wanted 101"; exit 1; }
[ "$lines" -eq 1 ] || { echo "FAIL: $lines lines on stderr, wanted 1"; exit 1; }
case "$err" in
  *"failed to run the application"*"display"*) ;;
  *) echo "FAIL: unexpected message"; exit 1 ;;
esac
echo "ok"
