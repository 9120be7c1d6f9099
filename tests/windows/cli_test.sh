#!/usr/bin/env bash
# corvuna-cli.exe under Wine as a person meets it on Windows: the conversions,
# bytes kept exactly through pipes, an unreadable input among others, -o onto
# one of the inputs, a read-only file, NUL, a hard-linked file and a file
# another program holds open, a name beyond ASCII, a malformed escape, and
# no temporary file after Ctrl+C.
#   cli_test.sh CORVUNA_CLI_EXE PROBE_EXE
# Runs in WINEPREFIX.
# "check && echo ok || fail": an echo that failed is a failure too.
# shellcheck disable=SC2015
set -uo pipefail
shopt -s lastpipe
cli=$(realpath "$1")
probe=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the program in this folder; sets status, and out and err (files).
run() {
  wine "$cli" "$@" >out 2>err
  status=$?
}

expect() {  # what, expected status, expected stdout (or -), expected stderr pattern (or -)
  [ "$status" -eq "$2" ] || fail "$1: status $status, expected $2 ($(cat err))"
  [ "$3" = - ] || [ "$(cat out)" = "$3" ] || fail "$1: wrote '$(cat out)', expected '$3'"
  if [ "$4" = - ]; then
    [ ! -s err ] || fail "$1: unexpected stderr: $(cat err)"
  else
    grep -qE -- "$4" err || fail "$1: stderr '$(cat err)' does not match '$4'"
  fi
  echo "ok: $1"
}

printf 'a b&c' >in.txt
run encode --type string in.txt
expect "encode a file as a string" 0 "a+b%26c" -
printf 'x' | run encode
expect "standard input, the URL type by default" 0 "http%3A%2F%2Fx" -
printf 'caf%%C3%%A9+cr%%C3%%A8me' | run decode
expect "decode" 0 "café+crème" -

# Binary through pipes: no CR LF added, no Ctrl+Z taken as the end.
printf 'a\nb\r\nc\x1ad\x00e\xff' >binary
head -c 300000 /dev/urandom >>binary
wine "$cli" encode -t raw binary 2>/dev/null | wine "$cli" decode 2>/dev/null | cmp -s - binary &&
  echo "ok: -t raw round-trips a binary file through pipes" || fail "binary round trip"

printf 'a' >one
printf 'b' >two
run encode -t raw one missing two
expect "an unreadable input among others" 1 "ab" "missing: No such file or directory"

printf 'a%%20b' >self
run decode self -o self
expect "-o onto one of the inputs" 0 "" -
[ "$(cat self)" = "a b" ] || fail "-o onto an input holds '$(cat self)'"

printf 'keep' >./readonly
chmod 444 readonly
run encode one -o readonly
expect "-o onto a read-only file" 1 "" "readonly: Permission denied"
[ "$(cat readonly)" = keep ] || fail "the read-only file changed"

run encode -t raw one -o NUL
expect "-o NUL" 0 "" -
[ ! -e NUL ] || fail "-o NUL made a file"

printf 'old' >linked
ln linked other-name
run encode -t raw two -o linked
expect "-o onto a file with another hard link" 0 "" -
[ "$(cat other-name)" = b ] || fail "the other link holds '$(cat other-name)'"

printf '%%41' >'café ñ.txt'
run decode 'café ñ.txt' -o 'résumé.txt'
expect "names beyond ASCII" 0 "" -
[ "$(cat 'résumé.txt')" = A ] || fail "'résumé.txt' holds '$(cat 'résumé.txt' 2>&1)'"

printf 'ok%%41 then %%zz' >bad
run decode bad
expect "a malformed escape" 1 "okA then " \
  "^corvuna-cli:bad:1:12: String to be decoded contains invalid % escape sequence \(at byte offset 11\)"

# Another program holds FILE open, sharing nothing: said by name, FILE kept.
printf 'held' >held
wine "$probe" hold 'held' 4 &
holder=$!
sleep 1.5
run encode -t raw one -o held
wait "$holder"
[ "$status" -eq 1 ] && grep -q "^corvuna-cli: held: " err && [ "$(cat held)" = held ] &&
  echo "ok: a file another program holds open" || fail "held: status $status, $(cat err), '$(cat held)'"

# Ctrl+C while the output is written: no temporary file is left (Wine turns
# SIGINT into the console's Ctrl+C).
(printf 'some input'; sleep 4) | wine "$cli" encode -o interrupted - 2>/dev/null &
for _ in $(seq 50); do ls interrupted.corvuna-* >/dev/null 2>&1 && break; sleep 0.1; done
ls interrupted.corvuna-* >/dev/null 2>&1 || fail "no temporary file while writing"
pkill -INT -f "corvuna-cli.exe encode -o interrupted" || fail "no program to interrupt"
wait
ls interrupted* >/dev/null 2>&1 && fail "Ctrl+C left $(ls interrupted*)"
echo "ok: no temporary file after Ctrl+C"

# --help in the Linux tool's short form, with what holds on Windows, and
# its characters as written.
run --help
[ "$status" -eq 0 ] && grep -q "^Usage: corvuna-cli encode" out && grep -q "ReplaceFileW" out &&
  grep -q "^  type in.txt | corvuna-cli encode -t raw > out.txt" out &&
  grep -q "^Report bugs to: feedback@example.com" out && echo "ok: --help tells what holds on Windows" ||
  fail "--help: $(cat out)"
grep -q "sed -i\|TMPDIR\|SIGHUP\|man corvuna-cli" out && fail "--help speaks of Linux: $(cat out)"
LC_ALL=C grep -q $'[\x80-\xff]' out && fail "--help has bytes beyond ASCII: $(cat out)"
[ "$(wc -l <out)" -le 50 ] || fail "--help is $(wc -l <out) lines"

[ "$failures" -eq 0 ] && echo "corvuna-cli.exe: all passed"
exit $((failures > 0))
