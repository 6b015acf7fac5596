#!/usr/bin/env bash
# Drives a real host binary under the current X display (run inside
# `xvfb-run -a -s -noreset dbus-run-session`) and reads the page's state back from
# screenshots. Usage: host_window_test.sh <case> <host binary>
#   fixture-page  the fixture bundle's page, module script and stylesheet load;
#                 the window shrinks to any size; closing it ends the process
#                 with status 0
#   edit-keys     the Edit accelerators work in a text field of the page
#   storage       local storage written in one run is there in the next
#   quit          the shipped host opens its window and Ctrl+Q ends it with 0
set -uo pipefail
case_name=$1
host_bin=$2

GREEN=14A050 BLUE=1E3CC8 ORANGE=E68C14 BLACK=000000 WHITE=FFFFFF
work=$(mktemp -d)
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  import -window root "$work/last.png" 2>/dev/null && cp "$work/last.png" "/tmp/host_window_test-$case_name.png" &&
    echo "last screen: /tmp/host_window_test-$case_name.png" >&2
  exit 1
}

# Colour (RRGGBB) of the screen pixel at x,y.
pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1 | tr -d '#'
}

# Generous limits: on a loaded machine the web view's first paint can take
# half a minute.
wait_for_pixel() {  # x y colour what
  local seen=""
  for _ in $(seq 300); do
    seen=$(pixel "$1" "$2")
    [ "$seen" = "$3" ] && return 0
    sleep 0.2
  done
  fail "$4: pixel ($1,$2) is $seen, wanted $3"
}

start_host() {
  "$host_bin" 2>"$work/stderr" &
  host_pid=$!
  win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -1)
  [ -n "$win" ] || fail "no window titled Quorvel"
  eval "$(xdotool getwindowgeometry --shell "$win")"  # X Y WIDTH HEIGHT
  [ "$WIDTH" -eq 800 ] && [ "$HEIGHT" -eq 600 ] || fail "window is ${WIDTH}x${HEIGHT}, wanted 800x600"
  xdotool mousemove --window "$win" 400 400
}

wait_for_exit() {
  local status
  for _ in $(seq 300); do
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$host_pid" 2>/dev/null && fail "host still running"
  wait "$host_pid"
  status=$?
  host_pid=""
  [ "$status" -eq 0 ] || { cat "$work/stderr" >&2; fail "exit status $status, wanted 0"; }
}

key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }

case "$case_name" in
  fixture-page)
    start_host
    wait_for_pixel $((X + 400)) $((Y + 500)) $GREEN "page booted with its stylesheet"
    # No minimum size: not even the menu bar holds the window wide.
    xdotool windowsize "$win" 120 90
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$win")"
    [ "$WIDTH" -eq 120 ] && [ "$HEIGHT" -eq 90 ] || fail "resized to ${WIDTH}x${HEIGHT}, wanted 120x90"
    xdotool mousemove --window "$win" 60 60
    key ctrl+w
    wait_for_exit
    ;;
  edit-keys)
    start_host
    at_page=( $((X + 400)) $((Y + 500)) )
    wait_for_pixel "${at_page[@]}" $GREEN "page booted"
    xdotool mousemove --window "$win" 400 80 click 1
    sleep 0.3
    xdotool type --delay 50 abc
    wait_for_pixel "${at_page[@]}" $BLUE "typed abc"
    key ctrl+a
    key ctrl+c
    key End
    key ctrl+v
    wait_for_pixel "${at_page[@]}" $ORANGE "select all, copy, paste"
    key ctrl+z
    wait_for_pixel "${at_page[@]}" $BLUE "undo"
    key ctrl+shift+z
    wait_for_pixel "${at_page[@]}" $ORANGE "redo"
    key ctrl+a
    key ctrl+x
    wait_for_pixel "${at_page[@]}" $GREEN "cut"
    key ctrl+v
    wait_for_pixel "${at_page[@]}" $ORANGE "paste after cut"
    key ctrl+q
    wait_for_exit
    ;;
  storage)
    for run in first second; do
      start_host
      wait_for_pixel $((X + 400)) $((Y + 500)) $GREEN "page booted ($run start)"
      wanted=$BLACK
      [ $run = second ] && wanted=$WHITE
      wait_for_pixel $((X + WIDTH - 20)) $((Y + HEIGHT - 20)) $wanted "stored start marker ($run start)"
      key ctrl+q
      wait_for_exit
    done
    ;;
  quit)
    start_host
    sleep 2
    key ctrl+q
    wait_for_exit
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "ok: $case_name"
