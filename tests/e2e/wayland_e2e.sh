#!/usr/bin/env bash
# The built program as a native Wayland client, under Weston from Debian:
# with the headless backend, its window maps and Encode turns what a screen
# reader wrote into the input into the output; nested in a private Xvfb,
# whose pointer and keyboard give the compositor a seat, it takes a paste
# from the Wayland clipboard and encodes it. The program has no X display
# either time: it is Wayland or nothing.
#   wayland_e2e.sh PROGRAM
set -euo pipefail
program=$1
here=$(dirname "$0")

work=$(mktemp -d)
pids=()
cleanup() {
  kill "${pids[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$here/checks.sh"

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>"$work/bus.log")
export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
pids+=("${bus##*$'\n'}")
drive() { /usr/bin/python3 -B "$here/atspi_drive.py" Corvuna "$@"; }

start_weston() {  # socket, backend options...
  local socket=$1
  shift
  weston --socket="$socket" --idle-time=0 --no-config "$@" >"$work/$socket.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.05; done
  [ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston did not start: $(cat "$work/$socket.log")"
}

start_program() {  # socket
  env -u DISPLAY WAYLAND_DISPLAY="$1" XDG_SESSION_TYPE=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$program" >"$work/app-$1.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
  expect_eq "the window maps on Wayland ($1)" "$(drive showing)" "Corvuna - Quenmark"
}

# Weston's headless backend: no seat, so no keyboard, pointer or clipboard.
start_weston wayland-headless --backend=headless-backend.so
start_program wayland-headless
drive set "Text to encode or decode" "x y"
drive press Encode
expect_soon "Encode on Wayland" "http%3A%2F%2Fx%20y" drive text Result
kill "$app_pid"

# Weston nested in a private Xvfb, for a seat: the Wayland clipboard, keys
# and a pointer. Its kiosk shell shows the window full screen at the
# output's corner, and gives it the keyboard.
start_xvfb seat 1280x800
start_weston wayland-seat --backend=x11-backend.so --shell=kiosk-shell.so --width=1024 --height=768
start_program wayland-seat
printf 'a b c' | WAYLAND_DISPLAY=wayland-seat wl-copy 2>/dev/null
compositor=$(xwininfo -root -tree | awk '/Weston Compositor/ {print $1; exit}')
xdotool windowfocus "$compositor"
xdotool mousemove --window "$compositor" 100 100 click 1  # the input box
sleep 0.3
xdotool key --clearmodifiers ctrl+a ctrl+v
sleep 0.5
expect_eq "a paste from the Wayland clipboard" "$(drive text 'Text to encode or decode')" "a b c"
drive press Encode
expect_soon "and its encoding" "http%3A%2F%2Fa%20b%20c" drive text Result
echo "wayland end-to-end: all passed"
