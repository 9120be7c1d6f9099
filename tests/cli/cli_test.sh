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
for args in "" "frobnicate" "encode --type path" "decode --type url" "encode --bogus" "encode -o" \
  "encode --output=" "encode --type=" "encode -t" "encode --output= $work/in"; do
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
expect "an output that cannot be made names its directory" 1 - "no/such/dir: No such file or directory"

# Empty values are no values: -o '' names no file.
printf 'data' >"$work/keep"
"$cli" encode -o '' "$work/keep" >"$work/out" 2>"$work/err"
[ $? -eq 2 ] && grep -q -- "--output needs a value" "$work/err" || fail "an empty -o: $(cat "$work/err")"
[ "$(cat "$work/keep")" = data ] || fail "an empty -o touched a file"
echo "ok: an empty -o is a misuse"

# Inputs that cannot be read: each is said, the others are still converted,
# and the status is 1 at the end, as cat does; -o then replaces nothing.
run encode "$work/missing"
expect "a missing file" 1 - "missing: No such file or directory$"
run encode "$work"
expect "a directory" 1 - ": Is a directory$"
printf 'a' >"$work/one"
printf 'b' >"$work/two"
run encode -t raw "$work/one" "$work/missing" "$work/two"
expect "a missing file among others" 1 "ab" "missing: No such file or directory$"
run encode -t raw -o "$work/keep" "$work/one" "$work/missing" "$work/two"
expect "with -o, nothing replaced unless every input was read" 1 "" "missing"
[ "$(cat "$work/keep")" = data ] || fail "-o replaced FILE though an input was missing"
[ -z "$(find "$work" -name 'keep.corvuna-*')" ] || fail "a temporary file was left behind"

# File names in messages quoted as coreutils quote them.
for name in "a b" "it's" "it's \"q\"" "a:b" '$x' "$(printf 'new\nline')" "$(printf 'tab\there')" plain; do
  "$cli" encode "$work/$name" 2>"$work/err" >/dev/null
  expected=$(cat "$work/$name" 2>&1 | sed "s|^cat: ||")
  [ "$(sed 's|^corvuna-cli: ||' "$work/err")" = "$expected" ] ||
    fail "quoting: '$(cat "$work/err")', cat says '$expected'"
done
echo "ok: file names quoted as cat quotes them"

# Write errors anywhere: --help and --version too; with SIGPIPE ignored, a
# closed pipe is a write error, as cat reports it.
for option in --help --version; do
  "$cli" "$option" >/dev/full 2>"$work/err"
  status=$?
  : >"$work/out"
  expect "$option to a full disk" 1 - "write error: No space left on device"
done
head -c 3000000 /dev/zero >"$work/zeros3"
(trap '' PIPE; "$cli" encode "$work/zeros3" 2>"$work/err"; echo $? >"$work/status") | head -c 1 >/dev/null
status=$(cat "$work/status")
: >"$work/out"
expect "SIGPIPE ignored: a write error" 1 - "write error: Broken pipe"

# -t raw: every byte outside the unreserved set escaped and nothing else,
# so that decoding gives back any file byte for byte.
printf 'http://a b+\n' >"$work/raw-in"
run encode -t raw "$work/raw-in"
expect "-t raw adds and changes nothing else" 0 "http%3A%2F%2Fa%20b%2B%0A" -
for size in 0 1 2 3 131071 131072 131073 1000003; do
  head -c "$size" /dev/urandom >"$work/random"
  "$cli" encode -t raw "$work/random" | "$cli" decode | cmp -s - "$work/random" ||
    fail "raw round trip of $size random bytes"
done
echo "ok: -t raw round-trips random files of many sizes"

# -o as sort -o and sed -i users expect.
printf 'a%%20b' >"$work/private"
chmod 600 "$work/private"
run decode "$work/private" -o "$work/private"
expect "-o onto one of the inputs" 0 "" -
[ "$(cat "$work/private")" = "a b" ] && [ "$(stat -c %a "$work/private")" = 600 ] ||
  fail "-o lost the mode: $(stat -c %a "$work/private")"
echo "ok: -o keeps the mode"
printf 'x' >"$work/linked"
ln "$work/linked" "$work/other-name"
run encode -t raw "$work/one" -o "$work/linked"
expect "-o onto a file with another hard link" 0 "" -
[ "$(cat "$work/other-name")" = a ] && [ "$(stat -c %h "$work/linked")" = 2 ] ||
  fail "-o broke the hard link: $(stat -c %h "$work/linked") links, '$(cat "$work/other-name")'"
echo "ok: -o keeps hard links"
printf 'old' >"$work/pointed-to"
ln -s pointed-to "$work/link"
run encode -t raw "$work/one" -o "$work/link"
expect "-o onto a symbolic link" 0 "" -
[ -L "$work/link" ] && [ "$(cat "$work/pointed-to")" = a ] ||
  fail "-o replaced the link instead of its target"
echo "ok: -o follows a symbolic link"
mkfifo "$work/fifo"
cat "$work/fifo" >"$work/from-fifo" &
reader=$!
run encode -t raw "$work/one" -o "$work/fifo"
wait "$reader"
expect "-o onto a FIFO" 0 "" -
[ -p "$work/fifo" ] && [ "$(cat "$work/from-fifo")" = a ] || fail "-o replaced the FIFO"
echo "ok: -o writes into a FIFO"
"$cli" encode -t raw "$work/one" -o /dev/stdout >"$work/via-stdout" 2>"$work/err"
[ $? -eq 0 ] && [ "$(cat "$work/via-stdout")" = a ] && [ ! -s "$work/err" ] ||
  fail "-o /dev/stdout: $(cat "$work/err")"
echo "ok: -o /dev/stdout writes to standard output"
if [ "$(id -u)" -eq 0 ]; then
  # A device node of our own, in our own directory, never the machine's.
  mknod "$work/null" c 1 3
  run encode "$work/one" -o "$work/null"
  expect "-o onto a character device" 0 "" -
  [ -c "$work/null" ] || fail "-o replaced the device node with a $(stat -c %F "$work/null")"
  echo "ok: -o writes into a character device"
  printf 'x' >"$work/owned"
  chown 65534:65534 "$work/owned"
  run encode -t raw "$work/one" -o "$work/owned"
  [ "$(stat -c %u:%g "$work/owned")" = 65534:65534 ] || fail "-o lost the owner and group"
  echo "ok: -o keeps the owner and group"
  # Another user, in a directory only readable to them.
  chmod 755 "$work"
  mkdir "$work/read-only"
  printf 'x' >"$work/read-only/file"
  chown -R 65534:65534 "$work/read-only" "$work/one"
  chmod 555 "$work/read-only"
  as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  as_nobody "$cli" encode -t raw "$work/one" -o "$work/read-only/file" 2>"$work/err"
  [ $? -eq 0 ] && [ "$(cat "$work/read-only/file")" = a ] ||
    fail "-o onto a writable file in a read-only directory: $(cat "$work/err")"
  echo "ok: -o writes a writable file in a read-only directory in place"
  as_nobody "$cli" encode -t raw "$work/one" -o "$work/read-only/new" 2>"$work/err"
  grep -q "read-only: Permission denied" "$work/err" || fail "a new file in a read-only directory: $(cat "$work/err")"
  echo "ok: no new file in a read-only directory, and the directory named"
  chmod 755 "$work/read-only"
fi
long=$(printf 'n%.0s' $(seq 250))
printf 'x' >"$work/$long"
run encode -t raw "$work/one" -o "$work/$long"
expect "-o onto a name too long for a temporary file beside it" 0 "" -
[ "$(cat "$work/$long")" = a ] || fail "-o onto a long name"
echo "ok: -o onto a long name"

# No temporary file survives a signal, and FILE stays as it was.
for signal in INT TERM HUP PIPE; do
  printf 'keep' >"$work/signalled"
  mkfifo "$work/slow"
  (
    # (A shell starts what it runs in the background with SIGINT ignored.)
    env --default-signal=INT "$cli" encode -o "$work/signalled" "$work/slow" &
    pid=$!
    exec 7>"$work/slow"
    printf 'some input' >&7
    for _ in $(seq 50); do [ -n "$(find "$work" -name 'signalled.corvuna-*')" ] && break; sleep 0.05; done
    kill -"$signal" "$pid"
    sleep 0.2
    exec 7>&-
    wait "$pid"
  ) 2>/dev/null
  rm -f "$work/slow"
  [ -z "$(find "$work" -name 'signalled.corvuna-*')" ] || fail "SIG$signal left the temporary file"
  [ "$(cat "$work/signalled")" = keep ] || fail "SIG$signal touched FILE"
done
echo "ok: no temporary file survives SIGINT, SIGTERM, SIGHUP or SIGPIPE"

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
