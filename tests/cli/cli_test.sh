#!/usr/bin/env bash
# corvuna-cli as a person meets it: exit statuses, one line on standard error,
# FILE untouched when a run fails, a full disk, a closed pipe, signals at the
# worst moment, and memory that does not grow with the input.
#   cli_test.sh CORVUNA_CLI WRITE_FAULTS
# WRITE_FAULTS is tests/cli/write_faults.cpp built, preloaded to make a
# write fail or wait.
# "check && echo ok || fail": an echo that failed is a failure too (SC2015).
# The file cases are commands in single quotes, run by eval in a folder of
# their own: $C and the rest expand there (SC2016).
# shellcheck disable=SC2015,SC2016
set -uo pipefail
# "printf ... | run ..." sets status here, not in a subshell.
shopt -s lastpipe
cli=$1
# shellcheck disable=SC2034  # used by the file cases, through eval
write_faults=$2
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

# Used wrongly: status 2, what is wrong and a pointer to --help, nothing written.
expect_misuse() {  # what, expected stderr pattern
  [ "$status" -eq 2 ] && [ ! -s "$work/out" ] && grep -qE -- "^corvuna-cli: $2" "$work/err" &&
    grep -q -- "--help" "$work/err" && echo "ok: $1" || fail "$1: status $status, $(cat "$work/err")"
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
# A kernel named wrongly ends the run at once, naming those there are.
printf 'x' | CORVUNA_KERNEL=avx3 "$cli" encode >"$work/out" 2>"$work/err"
status=$?
expect "an unknown CORVUNA_KERNEL" 2 "" "^CORVUNA_KERNEL=avx3: not a kernel this processor runs \(scalar, sse2"
run --version
expect "--version" 0 "$(printf 'corvuna-cli (Corvuna) 1.0.7.20\nCopyright (C) 2026-2027 Tavrin.\nLicense: proprietary; all rights reserved.')" -
run --help
[ "$status" -eq 0 ] && grep -q "default" "$work/out" && echo "ok: --help" || fail "--help"
# In the GNU form: where to report bugs, then where the manual is.
[ "$(tail -2 "$work/out")" = "$(printf 'Report bugs to: feedback@example.com\nFull documentation: man corvuna-cli')" ] &&
  echo "ok: --help ends with where to report bugs and the manual" || fail "--help ends: $(tail -2 "$work/out")"
# As getopt_long reads them: grouped, joined, by a prefix; --help first wins.
for args in "-hV" "--he" "--help --bogus" "-Vh"; do
  # shellcheck disable=SC2086
  run $args
  [ "$status" -eq 0 ] && grep -q "^Usage\|^corvuna-cli (Corvuna) 1" "$work/out" || fail "'$args': status $status"
done
printf 'a b' | run encode --typ string
expect "a long option by its prefix" 0 "a+b" -
printf 'a b' | run encode -tstring
expect "a short option's value joined" 0 "a+b" -
printf '%%zz' | run decode --len -vo "$work/grouped"
[ "$status" -eq 0 ] && [ "$(cat "$work/grouped")" = "%zz" ] || fail "-vo FILE grouped"
echo "ok: short options grouped, the last with its value"
# What is wrong with an option, in getopt_long's words.
run --ver
expect_misuse "an ambiguous prefix" "option '--ver' is ambiguous; possibilities: '--version' '--verbose'$"
run --bogus --help
expect_misuse "a bad option before --help" "unrecognized option '--bogus'$"
run encode -x
expect_misuse "an unknown short option" "invalid option -- 'x'$"
run encode --output
expect_misuse "a long option without its value" "option '--output' requires an argument$"
run encode -o
expect_misuse "a short option without its value" "option requires an argument -- 'o'$"
run --help=yes
expect_misuse "a value for an option that takes none" "option '--help' doesn't allow an argument$"
for args in "encode -v" "decode --verbose"; do
  # shellcheck disable=SC2086
  run $args
  expect_misuse "'$args' without --lenient" "--verbose is for decode --lenient$"
done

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

# A malformed escape: where it is, in the GNU Coding Standards' form that
# editors read ("program:FILE:LINE:COLUMN: message"), the column in a
# terminal's columns (a tab to the next stop of 8, a wide character two),
# the byte offset counted from 0; a pipe, which cannot be read again, gives
# the offset alone. What came before it is written, nothing after it.
printf 'ok%%41 then %%zz and more' >"$work/bad"
run decode "$work/bad"
expect "a malformed escape" 1 "okA then " "^corvuna-cli:$work/bad:1:12: String to be decoded contains invalid % escape sequence \(at byte offset 11\)$"
printf 'ok\r\n%%41\n\nthen %%4' >"$work/lines"
run decode <"$work/lines"
expect "a malformed escape on the fourth line" 1 - "^corvuna-cli:\(standard input\):4:6: String to be decoded contains invalid % escape sequence \(at byte offset 14\)$"
printf 'a\t\xe6\x97\xa5\xff %%zz\n' >"$work/wide"
run decode "$work/wide"
expect "columns: a tab, a wide character, a byte that is not UTF-8" 1 - "^corvuna-cli:$work/wide:1:16: "
printf 'ab%%4' | run decode
expect "an escape cut short by the end" 1 "ab" "^corvuna-cli:\(standard input\): String to be decoded contains invalid % escape sequence \(at byte offset 2\)$"
head -c 300000 /dev/zero | tr '\0' a >"$work/long-bad"
printf '%%zz' >>"$work/long-bad"
"$cli" decode "$work/long-bad" >"$work/out" 2>/dev/null
cmp -s "$work/out" <(head -c 300000 /dev/zero | tr '\0' a) &&
  echo "ok: all before a malformed escape three blocks in is written" || fail "what came before a malformed escape"

# Editors land on the "%": Emacs' compilation mode as the message stands,
# Vim with a format that names the program (its default reads the program's
# name as part of the file's).
if command -v emacs >/dev/null && command -v vim >/dev/null; then
  # (A file that is not UTF-8 Vim reads as Latin-1, a column for each byte.)
  printf 'a\t\xe6\x97\xa5 %%zz\n' >"$work/tab-and-wide"
  "$cli" decode "$work/tab-and-wide" 2>"$work/errors" >/dev/null
  cat >"$work/goto.el" <<'LISP'
(require 'compile)
(with-current-buffer (get-buffer-create "*errors*")
  (insert-file-contents (car command-line-args-left))
  (compilation-mode)
  (compilation--ensure-parse (point-max))
  (goto-char (point-min))
  (compile-goto-error)
  (princ (format "%d %c" (line-number-at-pos) (char-after))))
LISP
  expect_landing() {  # editor, where it landed: the line and the character there
    [ "$2" = "1 %" ] && echo "ok: $1 lands on the %" || fail "$1 landed on '$2'"
  }
  expect_landing Emacs "$(emacs -Q --batch -l "$work/goto.el" "$work/errors" 2>/dev/null)"
  vim -u NONE -N -es -c 'set efm^=corvuna-cli:%f:%l:%v:\ %m' -c "cfile $work/errors" \
    -c "redir! > $work/vim" -c 'echo line(".") getline(".")[col(".") - 1]' -c 'redir END' -c 'qa!' </dev/null
  expect_landing Vim "$(tr -d '\n' <"$work/vim")"
else
  echo "skipped: Emacs and Vim are not installed"
fi

# --lenient: a "%" without two hex digits stays as it stands, as Python's
# unquote leaves it; --verbose counts them.
printf '100%% sure%%21 %%zz' | run decode --lenient
expect "--lenient keeps malformed escapes" 0 "100% sure! %zz" -
printf '100%% sure%%21 %%zz' | run decode --lenient -v
expect "--lenient --verbose counts them" 0 "100% sure! %zz" "^corvuna-cli: 2 malformed escapes kept as they stood$"
run encode --lenient
expect_misuse "--lenient with encode" "--lenient is for decode"

# -o: FILE is replaced only when all went well.
printf 'keep me' >"$work/target"
run decode "$work/bad" -o "$work/target"
expect "a failed run leaves FILE as it was" 1 - "byte offset 11"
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
for name in "a b" "it's" "it's \"q\"" "a:b" '$x' "$(printf 'new\nline')" "$(printf 'tab\there')" plain \
  "$(printf 'end\377')" "$(printf 'caf\xc3\xa9')" "$(printf '\xc2\x85x')"; do
  "$cli" encode "$work/$name" 2>"$work/err" >/dev/null
  # shellcheck disable=SC2002  # cat's own message is what is compared
  expected=$(LC_ALL=C.UTF-8 cat "$work/$name" 2>&1 | sed "s|^cat: ||")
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
status=$?
[ "$status" -eq 0 ] && [ "$(cat "$work/via-stdout")" = a ] && [ ! -s "$work/err" ] ||
  fail "-o /dev/stdout: $(cat "$work/err")"
echo "ok: -o /dev/stdout writes to standard output"
# Cases that once lost or exposed a file. Each sets up in a directory of
# its own, runs a command there ($C is the program), and checks the exit
# status, the one line on standard error (or none), what must hold of the
# files afterwards, and that no temporary file is left.
# shellcheck disable=SC2034  # used by the file cases, through eval
C=$cli
file_case() {  # what, setup, command, status, stderr pattern (or -), what must hold
  local dir="$work/case"
  rm -rf "$dir"
  mkdir "$dir"
  (cd "$dir" && eval "$2") || fail "$1: the setup failed"
  (cd "$dir" && eval "$3") >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq "$4" ] || fail "$1: status $status, expected $4 ($(cat "$work/err"))"
  if [ "$5" = - ]; then
    [ ! -s "$work/err" ] || fail "$1: unexpected stderr: $(cat "$work/err")"
  else
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -qE -- "$5" "$work/err" ||
      fail "$1: stderr '$(cat "$work/err")' does not match '$5'"
  fi
  (cd "$dir" && eval "$6") || fail "$1: afterwards, not $6"
  [ -z "$(find "$dir" -name '*.corvuna-*')" ] || fail "$1: a temporary file was left"
  echo "ok: $1"
}
# While the output file is written in place (it has another link), a
# signal comes; the run goes on to the end of the copy, then ends by it.
# (The shell's own word on how it ended goes elsewhere.)
signal_in_copy='{ LD_PRELOAD=$write_faults CORVUNA_TEST_FILE=o CORVUNA_TEST_PAUSED=mark \
  env --default-signal=INT "$C" encode -t raw big -o o 2>&3 & pid=$!
  for _ in $(seq 100); do [ -e mark ] && break; sleep 0.05; done
  kill -$signal $pid; wait $pid; } 3>&2 2>/dev/null'
big_with_link='head -c 3000000 /dev/urandom >big; echo old >o; ln o o2; "$C" encode -t raw big >expected'

file_case "standard input closed: FILE kept" \
  'echo keep >o' '"$C" encode -o o <&-' \
  1 "^corvuna-cli: \(standard input\): Bad file descriptor$" '[ "$(cat o)" = keep ]'
file_case "standard input closed: a hard-linked FILE kept" \
  'echo keep >o; ln o o2' '"$C" decode -o o <&-' \
  1 "^corvuna-cli: \(standard input\): Bad file descriptor$" '[ "$(cat o2)" = keep ]'
file_case "standard output closed" \
  '' 'printf x | "$C" encode >&-' 1 "^corvuna-cli: write error: Bad file descriptor$" true
file_case "standard output closed, and -o /dev/stdout" \
  '' 'printf x | "$C" encode -o /dev/stdout >&-' 1 "^corvuna-cli: /dev/stdout: Bad file descriptor$" true
file_case "standard error closed: a message does not land in FILE" \
  '' "printf '%%zz' | \"\$C\" decode --lenient -v -o o 2>&-" 0 - '[ "$(cat o)" = "%zz" ]'
for signal in INT TERM HUP; do
  file_case "SIG$signal during the in-place copy: FILE whole, through both links" \
    "$big_with_link" "${signal_in_copy//\$signal/$signal}" $((128 + $(kill -l "$signal"))) - \
    'cmp -s o expected && cmp -s o2 expected'
done
file_case "a full disk during the in-place copy: the whole output kept, and named" \
  "$big_with_link" 'LD_PRELOAD=$write_faults CORVUNA_TEST_FILE=o CORVUNA_TEST_FULL_AFTER=1000 "$C" encode -t raw big -o o' \
  1 "^corvuna-cli: o: No space left on device; it is left part written, and the whole output is kept in .*/o\.corvuna-" \
  'kept=$(ls o.corvuna-*) && cmp -s "$kept" expected && rm "$kept" && [ "$(stat -c %h o)" = 2 ]'
# An input that is the file standard output writes to would be read back
# for ever: refused, as cat refuses it, and the others converted. (A file
# size limit ends the run should it read on.)
file_case "an input that is the output, appended to" \
  "printf 'abc def\\n' >f" '(ulimit -f 100; "$C" encode -t raw f >>f)' \
  1 "^corvuna-cli: f: input file is output file$" '[ "$(cat f)" = "abc def" ]'
file_case "an input that is the output, decoded" \
  "printf '%%41' >f" '(ulimit -f 100; "$C" decode f >>f)' 1 "^corvuna-cli: f: input file is output file$" '[ "$(cat f)" = %41 ]'
file_case "an input that is the output, opened read-write" \
  "printf 'a b' >f" '(ulimit -f 100; "$C" encode f 1<>f)' 1 "^corvuna-cli: f: input file is output file$" '[ "$(cat f)" = "a b" ]'
file_case "standard input that is the output" \
  "printf 'a b' >f" '(ulimit -f 100; "$C" encode -t raw - <f >>f)' \
  1 "^corvuna-cli: \(standard input\): input file is output file$" '[ "$(cat f)" = "a b" ]'
file_case "an input that is the output, among others" \
  "printf 'x' >f; printf 'a' >g" '(ulimit -f 100; "$C" encode -t raw g f g >>f)' \
  1 "^corvuna-cli: f: input file is output file$" '[ "$(cat f)" = xaa ]'
# Written out from TMPDIR (FILE named through a descriptor): a full TMPDIR
# is named, not FILE.
file_case "a full TMPDIR, named" \
  "printf 'a b' >f; mkdir tmp" \
  'TMPDIR=$PWD/tmp LD_PRELOAD=$write_faults CORVUNA_TEST_FILE=$PWD/tmp/ CORVUNA_TEST_FULL_AFTER=0 "$C" encode -t raw -o /dev/stdin <f' \
  1 "^corvuna-cli: write failed: .*/tmp/corvuna-[A-Za-z0-9]{6}: No space left on device$" \
  '[ "$(cat f)" = "a b" ] && [ -z "$(ls tmp)" ]'
# A pseudo-file cannot be synced; it is written all the same.
file_case "-o /proc/self/comm: written, nothing left in TMPDIR" \
  'mkdir tmp' 'printf ab | TMPDIR=$PWD/tmp "$C" encode -t raw -o /proc/self/comm' 0 - '[ -z "$(ls tmp)" ]'
file_case "a symbolic-link loop: said, the links kept" \
  'ln -s lb la; ln -s la lb' 'printf z | "$C" encode -t raw -o la' \
  1 "^corvuna-cli: la: Too many levels of symbolic links$" '[ -L la ] && [ -L lb ]'
file_case "-o /dev/stdin <FILE: the input read before FILE is written" \
  "printf 'a b' >f" '"$C" encode -t raw -o /dev/stdin <f' 0 - '[ "$(cat f)" = a%20b ]'
file_case "-o /proc/self/fd/0 <FILE" \
  "printf 'a b' >f" '"$C" encode -t raw -o /proc/self/fd/0 <f' 0 - '[ "$(cat f)" = a%20b ]'
file_case "a dangling link into a missing directory, named as typed" \
  'ln -s nodir/x dangling' 'printf q | "$C" encode -o dangling' \
  1 "^corvuna-cli: dangling: No such file or directory$" '[ -L dangling ] && [ ! -e nodir ]'
file_case "a file size limit reached: no temporary file" \
  '' '{ (ulimit -c 0 -f 1024; exec "$C" encode -t raw /dev/zero -o z 2>&3); } 3>&2 2>/dev/null' \
  $((128 + $(kill -l XFSZ))) - '[ ! -e z ]'
file_case "SIGQUIT: no temporary file" \
  '' '(ulimit -c 0; timeout -s QUIT 0.7 "$C" encode /dev/zero -o z)' 124 - '[ ! -e z ]'
# What the file system keeps with a file comes with the new one, and no more.
if setfacl -m u:nobody:r "$work/one" 2>/dev/null && setfacl -b "$work/one"; then
  file_case "an access control list kept" \
    'printf x >f; chmod 640 f; setfacl -m u:nobody:rw f; getfacl -c f >before' \
    '"$C" encode -t raw -o f "$work/one"' 0 - '[ "$(cat f)" = a ] && [ "$(getfacl -c f)" = "$(cat before)" ]'
  file_case "a named group's right not given to the owning group" \
    'printf x >f; chmod 600 f; setfacl -m g:nogroup:r f; getfacl -c f >before' \
    '"$C" encode -t raw -o f "$work/one"' 0 - \
    '[ "$(getfacl -c f)" = "$(cat before)" ] && getfacl -c f | grep -qx "group::---"'
  file_case "a new file in a directory with a default ACL, as > makes it" \
    'mkdir d; setfacl -d -m u:nobody:rw,m::rwx d; (umask 077; printf x >d/by-shell)' \
    '(umask 077; printf x | "$C" encode -o d/new)' 0 - \
    '[ "$(getfacl -c d/new)" = "$(getfacl -c d/by-shell)" ] && getfacl -c d/new | grep -qx "mask::rw-"'
  file_case "no access control list where there was none" \
    'mkdir d; setfacl -d -m u:nobody:rwx d; printf x >d/f; setfacl -b d/f; chmod 600 d/f' \
    '"$C" encode -t raw -o d/f "$work/one"' 0 - '[ "$(getfacl -c d/f | grep -c nobody)" = 0 ] && [ "$(stat -c %a d/f)" = 600 ]'
else
  echo "skipped: access control lists (not on this file system)"
fi
if python3 -c 'import os, sys; os.setxattr(sys.argv[1], "user.probe", b"1")' "$work/one" 2>/dev/null; then
  file_case "extended attributes kept" \
    "printf x >f; python3 -c 'import os; os.setxattr(\"f\", \"user.origin\", b\"kept\")'" \
    '"$C" encode -t raw -o f "$work/one"' 0 - \
    "python3 -c 'import os, sys; sys.exit(os.getxattr(\"f\", \"user.origin\") != b\"kept\")'"
else
  echo "skipped: extended attributes (not on this file system)"
fi

# Out of memory: said as GNU programs say it, FILE as it was, no temporary
# file, whatever the limit that is met first. (Tried at limits from where
# the program cannot even start to where it runs; the sanitizers' build
# cannot start under any of them.)
echo keep >"$work/oom-target"
oom_said=no
limits=$(seq 4000 250 12000)
grep -qa __asan_init "$cli" && limits=""
for limit in $limits; do
  # (The shell's own word on an abort goes elsewhere.)
  { (ulimit -v "$limit"; exec "$cli" encode -t raw "$work/zeros3" -o "$work/oom-target") 2>"$work/err" >/dev/null; } 2>/dev/null
  status=$?
  [ "$status" -eq 127 ] && continue  # the loader itself ran out
  [ -z "$(find "$work" -name 'oom-target.corvuna-*')" ] || fail "under ulimit -v $limit: a temporary file left"
  [ "$(cat "$work/oom-target")" = keep ] || [ "$status" -eq 0 ] || fail "under ulimit -v $limit: FILE touched"
  # Just above the loader's limit, the C++ runtime has no room to throw at
  # all, and aborts; even then nothing is left behind.
  [ "$status" -eq 134 ] && grep -qx "terminate called without an active exception" "$work/err" && continue
  [ "$status" -ne 0 ] && [ "$status" -ne 1 ] && fail "under ulimit -v $limit: status $status, $(cat "$work/err")"
  if [ "$status" -eq 1 ]; then
    grep -qx "corvuna-cli: memory exhausted" "$work/err" || fail "under ulimit -v $limit: $(cat "$work/err")"
    oom_said=yes
  fi
  [ "$status" -eq 0 ] && break
done
if [ "$oom_said" = yes ]; then echo "ok: out of memory said, FILE kept"; else echo "skipped: out of memory (no limit met it)"; fi

# chattr +a: an append-only FILE is refused before anything is read (the
# input never ends), and a temporary file is never made in an append-only
# directory, where it could not be removed.
mkdir "$work/append-only"
if chattr +a "$work/append-only" 2>/dev/null && chattr -a "$work/append-only"; then
  file_case "an append-only FILE, refused before reading" \
    'printf keep >f; chattr +a f' 'timeout 5 "$C" encode -o f /dev/zero' \
    1 "^corvuna-cli: f: Operation not permitted$" 'chattr -a f; [ "$(cat f)" = keep ]'
  file_case "a FILE in an append-only directory, written in place" \
    'mkdir d; printf old >d/f; chattr +a d' '"$C" encode -t raw -o d/f "$work/one"' 0 - \
    'listed=$(ls -a d | tr "\n" " "); chattr -a d; [ "$(cat d/f)" = a ] && [ "$listed" = ". .. f " ]'
  file_case "a new FILE in an append-only directory" \
    'mkdir d; chattr +a d' '"$C" encode -t raw -o d/new "$work/one"' 0 - \
    'listed=$(ls -a d | tr "\n" " "); chattr -a d; [ "$(cat d/new)" = a ] && [ "$listed" = ". .. new " ]'
else
  echo "skipped: append-only files (not on this file system)"
fi

if [ "$(id -u)" -eq 0 ]; then
  # File capabilities are never carried to new content, replaced or written
  # in place (CAP_NET_RAW, in the form setcap writes).
  capability="python3 -c 'import os, struct; os.setxattr(\"c\", \"security.capability\", struct.pack(\"<5I\", 0x02000001, 1 << 13, 0, 0, 0))'"
  no_capability="python3 -c 'import os, sys; sys.exit(\"security.capability\" in os.listxattr(\"c\"))'"
  file_case "file capabilities not carried to a replacing file" \
    "printf x >c; chmod 755 c; $capability" '"$C" encode -t raw -o c "$work/one"' 0 - \
    "[ \"\$(cat c)\" = a ] && $no_capability"
  file_case "file capabilities not carried when written in place" \
    "printf x >c; ln c c2; $capability" '"$C" encode -t raw -o c "$work/one"' 0 - "$no_capability"
  # Set-ID bits as a write leaves them: root's (CAP_FSETID) kept.
  file_case "set-ID bits kept by root, as its write keeps them" \
    'printf x >s; chmod 6755 s' '"$C" encode -t raw -o s "$work/one"' 0 - '[ "$(stat -c %a s)" = 6755 ]'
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
  status=$?
  [ "$status" -eq 0 ] && [ "$(cat "$work/read-only/file")" = a ] ||
    fail "-o onto a writable file in a read-only directory: $(cat "$work/err")"
  echo "ok: -o writes a writable file in a read-only directory in place"
  as_nobody "$cli" encode -t raw "$work/one" -o "$work/read-only/new" 2>"$work/err"
  grep -q "read-only: Permission denied" "$work/err" || fail "a new file in a read-only directory: $(cat "$work/err")"
  echo "ok: no new file in a read-only directory, and the directory named"
  chmod 755 "$work/read-only"
  # One rule whether FILE is replaced or written in place: only where the
  # user may write FILE itself, as > decides; never a file of theirs with
  # mode 444, nor root's file in a directory they may write.
  mkdir "$work/theirs"
  chown 65534:65534 "$work/theirs"
  as_nobody sh -c "printf x >'$work/theirs/mine' && chmod 444 '$work/theirs/mine'"
  printf x >"$work/theirs/roots"
  for target in mine mine roots; do
    as_nobody "$cli" encode -t raw "$work/one" -o "$work/theirs/$target" 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] && grep -q "$target: Permission denied" "$work/err" && [ "$(cat "$work/theirs/$target")" = x ] ||
      fail "-o onto $target that the user may not write: status $status, $(cat "$work/err")"
    [ "$(stat -c %U "$work/theirs/$target")" = "$([ $target = roots ] && echo root || echo nobody)" ] ||
      fail "-o onto $target changed its owner"
    # The second time, with another link: written in place, the same rule.
    [ -e "$work/theirs/mine2" ] || as_nobody ln "$work/theirs/mine" "$work/theirs/mine2"
  done
  echo "ok: FILE only where the user may write it, with or without another link"
  # A group the user may not give: written in place, the group kept.
  printf x >"$work/theirs/grouped"
  chown 65534:0 "$work/theirs/grouped"
  chmod 664 "$work/theirs/grouped"
  as_nobody "$cli" encode -t raw "$work/one" -o "$work/theirs/grouped" 2>"$work/err"
  status=$?
  [ "$status" -eq 0 ] && [ "$(cat "$work/theirs/grouped")" = a ] && [ "$(stat -c %g "$work/theirs/grouped")" = 0 ] ||
    fail "-o onto a file whose group the user may not give: $(stat -c %g "$work/theirs/grouped"), $(cat "$work/err")"
  echo "ok: a group that cannot be given keeps FILE in place, its group kept"
  # Another user's write drops set-user-ID, and set-group-ID where the group
  # may execute; so does replacing the file.
  for modes in 6775:775 2664:2664 4644:644; do
    printf x >"$work/theirs/setid"
    chown 65534:65534 "$work/theirs/setid"
    chmod "${modes%:*}" "$work/theirs/setid"
    as_nobody "$cli" encode -t raw "$work/one" -o "$work/theirs/setid" 2>"$work/err"
    [ "$(stat -c %a "$work/theirs/setid")" = "${modes#*:}" ] ||
      fail "set-ID bits of ${modes%:*} after another user's run: $(stat -c %a "$work/theirs/setid"), $(cat "$work/err")"
  done
  echo "ok: set-ID bits as another user's write leaves them"
  # A FILE mounted over its name cannot be renamed over: written in place.
  printf old >"$work/mounted-from"
  printf x >"$work/mount-point"
  if mount --bind "$work/mounted-from" "$work/mount-point" 2>/dev/null; then
    run encode -t raw "$work/one" -o "$work/mount-point"
    umount "$work/mount-point"
    expect "-o onto a bind mount" 0 "" -
    [ "$(cat "$work/mounted-from")" = a ] || fail "-o onto a bind mount: '$(cat "$work/mounted-from")'"
    [ -z "$(find "$work" -name 'mount-point.corvuna-*')" ] || fail "-o onto a bind mount left a temporary file"
  else
    echo "skipped: a bind-mounted FILE (no mount here)"
  fi
fi
long=$(printf 'n%.0s' $(seq 250))
printf 'x' >"$work/$long"
run encode -t raw "$work/one" -o "$work/$long"
expect "-o onto a name too long for a temporary file beside it" 0 "" -
[ "$(cat "$work/$long")" = a ] || fail "-o onto a long name"
echo "ok: -o onto a long name"

# No temporary file survives a signal that ends the program, any of them,
# and FILE stays as it was.
for signal in INT TERM HUP PIPE ABRT ALRM BUS FPE ILL IO PROF PWR QUIT SEGV STKFLT SYS TRAP USR1 USR2 \
  VTALRM XCPU XFSZ RTMIN RTMIN+5 RTMAX; do
  printf 'keep' >"$work/signalled"
  mkfifo "$work/slow"
  (
    # (A shell starts what it runs in the background with SIGINT and
    # SIGQUIT ignored.)
    ulimit -c 0
    env --default-signal=INT,QUIT "$cli" encode -o "$work/signalled" "$work/slow" &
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
echo "ok: no temporary file survives any signal that ends the program"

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
