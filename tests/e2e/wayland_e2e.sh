#!/usr/bin/env bash
# The built program as a native Wayland client, under Weston from Debian:
# with the headless backend, its window maps and Encode turns what a screen
# reader wrote into the input into the output; nested in a private Xvfb,
# whose pointer and keyboard give the compositor a seat, it takes a paste
# from the Wayland clipboard and encodes it; under Weston's desktop shell,
# its message dialog has the close box alone in a title bar of its own, and
# neither a click on that bar nor a drag of it ends or blocks the program.
# The program has no X display any time: it is Wayland or nothing.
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
  weston_pid=$!
  pids+=("$weston_pid")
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
kill "$app_pid" "$weston_pid"
wait "$app_pid" "$weston_pid" 2>/dev/null || true

# Weston's desktop shell, which places each window where it likes: the
# dialog is found by its outline in the compositor's picture.
start_weston wayland-desktop --backend=x11-backend.so --width=1024 --height=768
start_program wayland-desktop
compositor=$(xwininfo -root -tree | awk '/Weston Compositor/ {print $1; exit}')
xdotool windowfocus "$compositor"
# The compositor follows the pointer once it has seen it come in.
xdotool mousemove 1200 790 sleep 0.2 mousemove --window "$compositor" 1020 760 sleep 0.2
find_dialog() {  # prints "X Y" of the dialog's top-left corner, if it shows
  xwd -id "$compositor" -silent >"$work/shot.xwd"
  /usr/bin/python3 -B "$here/find_frame.py" "$work/shot.xwd" frame "$dialog_width" "$dialog_height"
}
wait_dialog() {  # what; sets x and y
  local at
  for _ in $(seq 50); do
    at=$(find_dialog)
    [ -n "$at" ] && break
    sleep 0.1
  done
  if [ -z "$at" ] || [ "$(wc -l <<<"$at")" != 1 ]; then
    fail "$1: the dialog's outline, found at '$at'"
  fi
  read -r x y <<<"$at"
  echo "ok: $1 (at $x, $y)"
}
message="String to be decoded contains invalid % escape sequence."
drive set "Text to encode or decode" "%zz"
drive press Decode >/dev/null 2>&1 &  # returns when the dialog closes
pids+=($!)
read -r dialog_width dialog_height <<<"$(drive size alert "$message")"
wait_dialog "the message dialog draws its own frame"
bar_height=28
/usr/bin/python3 -B "$here/find_frame.py" "$work/shot.xwd" plain $((x + 1)) $((y + 1)) \
  $((dialog_width - 2 - bar_height)) "$bar_height" ||
  fail "the dialog's title bar holds more than the close box"
echo "ok: the close box alone in the title bar"

# Where a maximise and a minimise button would be, and a double click.
for spot in 50 80; do
  xdotool mousemove --window "$compositor" $((x + dialog_width - spot)) $((y + 14)) click 1
  sleep 0.3
done
xdotool click --repeat 2 --delay 80 1
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "a click on the dialog's title bar ended the program: $(cat "$work/app-wayland-desktop.log")"
xdotool mousemove --window "$compositor" 1020 760
wait_dialog "the dialog stays as it was after clicks on its title bar"

# A drag of the bar moves the dialog, towards the middle of the screen.
dx=$((x > 400 ? -120 : 120))
dy=$((y > 300 ? -60 : 60))
from_x=$((x + 40))
from_y=$((y + 14))
xdotool mousemove --window "$compositor" "$from_x" "$from_y" mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove --window "$compositor" $((from_x + dx * step / 8)) $((from_y + dy * step / 8))
  sleep 0.05
done
xdotool mouseup 1
sleep 0.3
xdotool mousemove --window "$compositor" 1020 760
moved_x=$((x + dx))
moved_y=$((y + dy))
wait_dialog "a drag of the title bar moves the dialog"
expect_eq "where the drag left it" "$x $y" "$moved_x $moved_y"

# The close box closes it, and the window takes input again.
xdotool mousemove --window "$compositor" $((x + dialog_width - 1 - bar_height / 2)) $((y + 1 + bar_height / 2)) click 1
sleep 0.5
xdotool mousemove --window "$compositor" 1020 760
sleep 0.3
[ -z "$(find_dialog)" ] || fail "the close box did not close the dialog"
echo "ok: the close box closes the dialog"
drive set "Text to encode or decode" "x y"
drive press Encode
expect_soon "and the window encodes again" "http%3A%2F%2Fx%20y" drive text Result
echo "wayland end-to-end: all passed"
