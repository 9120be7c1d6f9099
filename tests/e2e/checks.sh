# What the end-to-end scripts report with; sourced by them.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

expect_eq() {  # what, actual, expected
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
  echo "ok: $1"
}
