#!/usr/bin/env bash
# corvuna-cli as a person meets it: exit statuses, one line on standard error,
# FILE untouched when a run fails, a full disk, a closed pipe, and memory that
# does not grow with the input.
#   cli_test.sh CORVUNA_CLI
set -uo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the program; sets out, err (files) and status.
run() {
  "$cli" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

expect() {  # what, expected status, expected stdout (or -), expected stderr pattern (or -)
  local what=$1
  [ "$status" -eq "$2" ] || fail "$what: status $status, expected $2"
  [ "$3" = - ] || [ "$(cat "$work/out")" = "$3" ] || fail "$what: wrote '$(cat "$work/out")', expected '$3'"
  if [ "$4" != - ]; then
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$what: $(wc -l <"$work/err") lines on stderr: $(cat "$work/err")"
    grep -qE -- "$4" "$work/err" || fail "$what: stderr '$(cat "$work/err")' does not match '$4'"
  else
    [ ! -s "$work/err" ] || fail "$what: unexpected stderr: $(cat "$work/err")"
  fi
  echo "ok: $what"
}

printf 'a b&c' >"$work/in"
run encode --type string "$work/in"
expect "encode a file as a string" 0 "a+b%26c" -
run encode "$work/in" --type=string
expect "options after the files" 0 "a+b%26c" -
printf 'x' | run encode
expect "standard input, the URL type by default" 0 "http%3A%2F%2Fx" -
printf 'q' | run encode -t string - "$work/in"
expect "- for standard input, among files" 0 "qa+b%26c" -
printf '%%41' >"$work/-x"
run decode -- "$work/-x"
expect "-- ends the options" 0 "A" -
run --version
expect "--version" 0 "corvuna-cli 1.0.7.20" -
run --help
[ "$status" -eq 0 ] && grep -q "default" "$work/out" && echo "ok: --help" || fail "--help"

# Used wrongly: exit status 2, one line of what is wrong and a pointer to --help.
for args in "" "frobnicate" "encode --type path" "decode --type url" "encode --bogus" "encode -o"; do
  # shellcheck disable=SC2086
  run $args
  [ "$status" -eq 2 ] || fail "'$args': status $status, expected 2"
  [ ! -s "$work/out" ] || fail "'$args': wrote to standard output"
  grep -q "^corvuna-cli: " "$work/err" && grep -q -- "--help" "$work/err" || fail "'$args': $(cat "$work/err")"
done
echo "ok: misuse gives status 2"

# A malformed escape: where it is, and nothing else. A file's line and column
# (from 1) come before the byte (from 0); a pipe's bytes cannot be read again.
printf 'ok%%41 then %%zz' >"$work/bad"
run decode "$work/bad"
expect "a malformed escape" 1 - "^corvuna-cli: $work/bad:1:12: byte 11: String to be decoded contains invalid % escape sequence$"
printf 'ok\r\n%%41\n\nthen %%4' >"$work/lines"
run decode <"$work/lines"
expect "a malformed escape on the fourth line" 1 - "^corvuna-cli: \(standard input\):4:6: byte 14: String"
printf 'ab%%4' | run decode
expect "an escape cut short by the end" 1 - "^corvuna-cli: \(standard input\): byte 2: String to be decoded"

# -o: FILE is replaced only when all went well.
printf 'keep me' >"$work/target"
run decode "$work/bad" -o "$work/target"
expect "a failed run leaves FILE as it was" 1 - "byte 11"
[ "$(cat "$work/target")" = "keep me" ] || fail "FILE was touched: $(cat "$work/target")"
[ -z "$(find "$work" -name 'target.corvuna-*')" ] || fail "a temporary file was left behind"
run decode -o "$work/target" "$work/-x"
expect "a run that goes well replaces FILE" 0 "" -
[ "$(cat "$work/target")" = "A" ] || fail "FILE holds '$(cat "$work/target")'"
run decode -o "$work/no/such/dir/out" "$work/-x"
expect "an output that cannot be made" 1 - "no/such/dir/out: No such file or directory"

# Inputs that cannot be read.
run encode "$work/missing"
expect "a missing file" 1 - "missing: No such file or directory$"
run encode "$work"
expect "a directory" 1 - ": Is a directory$"

# A full disk, and a reader that goes away.
run encode "$work/in" -t string >/dev/null
"$cli" encode "$work/in" >/dev/full 2>"$work/err"
status=$?
: >"$work/out"
expect "a full disk" 1 - "write error: No space left on device"
head -c 20000000 /dev/zero >"$work/zeros"
"$cli" encode "$work/zeros" 2>"$work/err" | head -c 10 >/dev/null
[ ! -s "$work/err" ] && echo "ok: a closed pipe ends it quietly" || fail "closed pipe: $(cat "$work/err")"

# Constant memory: a 256 MiB input takes no more room than a small one.
peak_kib() {  # the peak resident size of the command, in KiB, as GNU time reads it
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null && cat "$work/peak"
}
head -c 268435456 /dev/urandom >"$work/big"
big=$(peak_kib "$cli" encode "$work/big")
small=$(peak_kib "$cli" encode "$work/in")
# (Relative to a small run: the sanitizers' build has a larger floor of its own.)
[ "$big" -lt $((small + 8192)) ] &&
  echo "ok: 256 MiB encode in $big KiB (a 5-byte one: $small KiB)" || fail "peak $big KiB for 256 MiB, $small KiB for 5 bytes"
# Back to exactly those bytes, after the prefix that the URL type puts in front.
"$cli" encode "$work/big" | "$cli" decode | cmp -s - <(printf 'http://' | cat - "$work/big") &&
  echo "ok: 256 MiB of random bytes encode and decode back exactly" || fail "round trip of random bytes"
rm -f "$work/big"

[ "$failures" -eq 0 ] && echo "corvuna-cli: all passed"
exit $((failures > 0))
