# What the end-to-end scripts share: how they report, and their private X
# server. Sourced by them, once they have made $work and the array pids.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

expect_eq() {  # what, actual, expected
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
  echo "ok: $1"
}

# The same for what the program does a moment after it is asked (an action
# through the accessibility bus is queued): asks again for five seconds.
expect_soon() {  # what, expected, command that prints the actual...
  local what=$1 expected=$2 actual
  shift 2
  for _ in $(seq 50); do
    actual=$("$@")
    [ "$actual" = "$expected" ] && break
    sleep 0.1
  done
  expect_eq "$what" "$actual" "$expected"
}

# Xvfb on a free display, of the given size (Xvfb options after it);
# exports DISPLAY.
start_xvfb() {  # name, screen size, Xvfb options...
  local name=$1 size=$2
  shift 2
  exec 3>"$work/$name.display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp "$@" >"$work/$name.xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/$name.display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$work/$name.display")"
}

# The same with a window manager, so that a window can be closed as a
# person would close it.
start_display() {  # name, screen size, Xvfb options...
  start_xvfb "$@"
  openbox >"$work/$1.wm.log" 2>&1 &
  pids+=($!)
  sleep 0.5
}

# The link a stand-in for the desktop's opener recorded in $work/opened,
# once it has (within ten seconds); then forgotten.
opened_link() {
  for _ in $(seq 100); do
    [ -s "$work/opened" ] && break
    sleep 0.1
  done
  cat "$work/opened" 2>/dev/null
  rm -f "$work/opened"
}

# Drags with the left button from where the pointer is to x, y of window,
# in steps, as a hand does.
drag_to() {  # window, x, y
  xdotool mousedown 1
  sleep 0.1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$1" $(($2 * step / 8 + 1)) "$3"
    sleep 0.05
  done
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
}
