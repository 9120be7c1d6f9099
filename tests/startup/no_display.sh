#!/usr/bin/env bash
# The program started where no display can be opened: one line that says so,
# naming DISPLAY and WAYLAND_DISPLAY, and exit status 1, not Qt's abort.
#   no_display.sh PROGRAM
set -uo pipefail
program=$1
err=$(mktemp)
trap 'rm -f "$err"' EXIT
failed=0

check() {  # what, then the environment changes for the program
  local what=$1
  shift
  local out status
  out=$(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$@" "$program" 2>"$err")
  status=$?
  local problem=""
  [ "$status" -eq 1 ] || problem="exit status $status, expected 1"
  [ -z "$out" ] || problem="$problem; wrote to standard output: $out"
  [ "$(wc -l <"$err")" -eq 1 ] || problem="$problem; $(wc -l <"$err") lines on standard error"
  grep -q 'desktop program.*DISPLAY.*WAYLAND_DISPLAY' "$err" || problem="$problem; the line does not say why"
  if [ -n "$problem" ]; then
    echo "FAIL: $what: $problem" >&2
    sed 's/^/  | /' "$err" >&2
    failed=1
  else
    echo "ok: $what: $(cat "$err")"
  fi
}

check "no display named"
check "a display that is not there" DISPLAY=:213
# A Wayland session has its runtime directory; without one libwayland adds a
# line of its own saying so.
runtime=$(mktemp -d)
trap 'rm -f "$err"; rm -rf "$runtime"' EXIT
check "a Wayland display that is not there" WAYLAND_DISPLAY=corvuna-test-none XDG_SESSION_TYPE=wayland \
  XDG_RUNTIME_DIR="$runtime"
exit $failed
