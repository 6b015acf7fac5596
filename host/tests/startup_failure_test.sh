#!/usr/bin/env bash
# A host that cannot start must end at once with one line on stderr and
# status 101, not crash. Runs without any display, so a host that got past
# its configuration fails on the display.
# Usage: startup_failure_test.sh <host binary> <text the line must contain>
set -uo pipefail
err=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$1" 2>&1 >/dev/null)
status=$?
lines=$(printf '%s' "$err" | grep -c '')
echo "stderr: $err"
[ "$status" -eq 101 ] || { echo "FAIL: exit status $status, wanted 101"; exit 1; }
[ "$lines" -eq 1 ] || { echo "FAIL: $lines lines on stderr, wanted 1"; exit 1; }
case "$err" in
  *"$2"*) ;;
  *) echo "FAIL: the line does not contain: $2"; exit 1 ;;
esac
echo "ok"
