#!/usr/bin/env bash
# Drives the built program in a real X server, as a person would: finds the
# window by its title, types, presses the buttons by mouse and by keys, reads
# the boxes back through the clipboard, meets the error dialog, asks the
# accessibility bus what a screen reader is told, and closes the window. Then
# starts it again on a screen scaled twice.
#   window_e2e.sh PROGRAM [SCREENSHOT_DIR]
# With SCREENSHOT_DIR it saves corvuna.png, corvuna-2x.png and, where qt6ct
# and ImageMagick are installed, corvuna-dark.png (the dark desktop palette)
# there; docs/ holds them.
# "check && echo ok || fail": an echo that failed is a failure too.
# shellcheck disable=SC2015
set -euo pipefail
program=$1
shots=${2:-}

work=$(mktemp -d)
pids=()
cleanup() {
  kill "${app_pid:-}" "${pids[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/checks.sh"

start_display main 1024x768

# A session bus of our own, for the accessibility bus that screen readers use.
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>"$work/bus.log")
export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
pids+=("${bus##*$'\n'}")

# A stand-in for the desktop's URL opener, first on PATH, records each link.
mkdir "$work/bin"
cat >"$work/bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened"
OPENER
chmod +x "$work/bin/xdg-open"

# Arguments are ignored: were Qt to read these, the window would go offscreen
# or be mirrored.
PATH="$work/bin:$PATH" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$program" -platform offscreen -reverse -geometry 100x100+5+5 >"$work/app.log" 2>&1 &
app_pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Corvuna - Quenmark$' | head -n1)
expect_eq "window size" "$(xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w"x"h}')" "440x197"
has_icon() {  # window: the title bar's icon comes in the sizes the executable carries
  local sizes
  sizes=$(xprop -id "$1" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')
  [ "$sizes" = "Icon (128 x 128) Icon (16 x 16) Icon (24 x 24) Icon (32 x 32) Icon (48 x 48) " ]
}
has_icon "$window" || fail "the window has no icon of the right sizes"
echo "ok: window icon"
expect_eq "window class" "$(xprop -id "$window" WM_CLASS)" 'WM_CLASS(STRING) = "corvuna", "Corvuna"'
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.2; }

# The program's window other than the main one (its message dialog), when
# one opens within five seconds.
find_dialog() {
  local found=""
  for _ in $(seq 50); do
    found=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -vx "$window" | head -n1 || true)
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}

click_input() { click 100 100; }
click_output() { click 100 160; }
click_encode() { click 392 83; }
click_decode() { click 392 115; }
click_string() { click 382 158; }
click_url() { click 382 179; }

# The text of a box, as a person would get it: select all, copy, paste elsewhere.
box_text() {
  "$1"
  printf '' | xclip -selection clipboard >/dev/null 2>&1  # an empty box copies nothing
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.2
  xclip -o -selection clipboard
}

replace_input() {
  click_input
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 30 "$1"
  sleep 0.2
}

expect_eq "input at start" "$(box_text click_input)" "http://"

# What a screen reader is told: every control named, with its role.
/usr/bin/python3 -B "$(dirname "$0")/atspi_tree.py" Corvuna >"$work/atspi" ||
  fail "the accessibility bus: $(cat "$work/atspi")"
while IFS= read -r line; do
  grep -qxF -- "$line" "$work/atspi" || fail "screen reader: no '$line' in $(cat "$work/atspi")"
done <<'TREE'
application: Corvuna
  frame: Corvuna - Quenmark
    push button: Encode
    push button: Decode
    panel: Header
      push button: Home
      push button: Email
      label: Corvuna
      label: by Tavrin
      image: Quenmark
    panel: Type
      radio button: String
      radio button: URL
TREE
grep -q '^    text: Text to encode or decode (editable) \[size:8.25; ' "$work/atspi" ||
  fail "screen reader: the input box as an editable text at 11 px: $(cat "$work/atspi")"
grep -q '^    text: Result (read-only) \[size:8.25; ' "$work/atspi" ||
  fail "screen reader: the output box as a read-only text at 11 px: $(cat "$work/atspi")"
echo "ok: what a screen reader is told"

# What a screen reader hears as the text changes: every removal with what
# went, as every insertion with what came; the commands' rewrite of the
# output too.
rm -f "$work/stop-listening"
/usr/bin/python3 "$(dirname "$0")/atspi_events.py" Corvuna 60 "$work/stop-listening" >"$work/heard" 2>&1 &
listener=$!
pids+=("$listener")
for _ in $(seq 50); do grep -q listening "$work/heard" && break; sleep 0.1; done
replace_input "alpha beta"
xdotool key --clearmodifiers BackSpace Home Delete End ctrl+BackSpace shift+Home ctrl+x
xdotool type --delay 30 "one two"
xdotool key --clearmodifiers ctrl+shift+Left ctrl+v ctrl+a Delete
replace_input "a b"
click_encode
click_decode
sleep 0.5
touch "$work/stop-listening"
wait "$listener" || true
while IFS= read -r line; do
  grep -qxF -- "$line" "$work/heard" || fail "screen reader: no '$line' in $(cat "$work/heard")"
done <<'HEARD'
Text to encode or decode: delete 9 1 'a'
Text to encode or decode: delete 0 1 'a'
Text to encode or decode: delete 5 3 'bet'
Text to encode or decode: delete 0 5 'lpha '
Text to encode or decode: delete 4 3 'two'
Text to encode or decode: insert 4 5 'lpha '
Text to encode or decode: delete 0 9 'one lpha '
Result: delete 0 18 'http%3A%2F%2Fa%20b'
Result: insert 0 10 'http://a b'
HEARD
echo "ok: what a screen reader hears of removals"

screenshot() {  # file name in the screenshot directory
  [ -n "$shots" ] && command -v import >/dev/null && import -window "$window" "$shots/$1" &&
    echo "screenshot: $shots/$1"
  return 0
}

replace_input "example"
click_encode
screenshot corvuna.png
expect_eq "URL encode: input" "$(box_text click_input)" "http://example"
expect_eq "URL encode: output" "$(box_text click_output)" "http%3A%2F%2Fexample"
click_decode
expect_eq "decode" "$(box_text click_output)" "http://example"

click_string
replace_input "a b+c"
click_encode
expect_eq "String encode" "$(box_text click_output)" "a+b%2Bc"
click_url
expect_eq "URL keeps a typed input" "$(box_text click_input)" "a b+c"

# A malformed escape: the message dialog, its one sentence on one line, closed
# with Enter; the input then selects the bad escape, and typing mends it.
replace_input "ab%zzcd"
click_decode
dialog=$(find_dialog)
[ -n "$dialog" ] || fail "no dialog after decoding %zz"
has_icon "$dialog" || fail "the dialog has no icon of the right sizes"
echo "ok: dialog icon"
expect_eq "dialog title" "$(xprop -id "$dialog" _NET_WM_NAME WM_NAME | sed -n 's/.*= "\(.*\)"$/\1/p' | sort -u)" ""
dialog_height=$(xwininfo -id "$dialog" | awk '/Height:/{print $2}')
[ "$dialog_height" -lt 80 ] || fail "the dialog is $dialog_height px high: its message is not on one line"
echo "ok: the message on one line ($(xwininfo -id "$dialog" | awk '/Width:/{print $2}') x $dialog_height)"
# A screen reader is told of an alert named by its message, as of a stock
# message box.
/usr/bin/python3 -B "$(dirname "$0")/atspi_tree.py" Corvuna >"$work/atspi-dialog" || true
grep -qxF "  alert: String to be decoded contains invalid % escape sequence." "$work/atspi-dialog" ||
  fail "screen reader: the dialog is not an alert named by its message: $(cat "$work/atspi-dialog")"
echo "ok: the dialog is an alert named by its message"
xdotool key --clearmodifiers Return
sleep 0.3
xdotool search --onlyvisible --pid "$app_pid" | grep -qx "$dialog" && fail "Enter did not close the dialog"
echo "ok: Enter closes the dialog"
xdotool type --delay 30 "X"
sleep 0.2
expect_eq "the bad escape selected, and typed over" "$(box_text click_input)" "abXcd"
expect_eq "output kept after the error" "$(box_text click_output)" "a+b%2Bc"
replace_input "%41"
click_decode
expect_eq "window usable after the error" "$(box_text click_output)" "A"

# The primary selection: what is selected goes to it, and a middle click
# pastes it where it is clicked.
replace_input "alpha beta"
xdotool key --clearmodifiers Home shift+End
sleep 0.2
expect_eq "selecting sets the primary selection" "$(xclip -o -selection primary)" "alpha beta"
xdotool mousemove --window "$window" 22 80 click --repeat 2 --delay 80 1
sleep 0.2
expect_eq "a double click selects a word" "$(xclip -o -selection primary)" "alpha"
xdotool key --clearmodifiers End
xdotool type --delay 30 "!"
sleep 0.2
expect_eq "the primary selection keeps a word after an edit" "$(xclip -o -selection primary)" "alpha"
printf 'pasted' | xclip -selection primary
xdotool mousemove --window "$window" 300 80 click 2
sleep 0.3
expect_eq "middle click pastes the primary selection" "$(box_text click_input)" "alpha beta!pasted"

# Drag and drop: a word dragged to the line's end moves there; text dragged
# from another program's window goes in where it is dropped; a dropped file
# takes the input's place with its text, and one that is not UTF-8 changes
# nothing and brings the dialog that says so.
drag_source=${DRAG_SOURCE:-$(dirname "$program")/../tests/drag_source}
replace_input "alpha beta"
xdotool mousemove --window "$window" 22 80 click --repeat 2 --delay 80 1
sleep 0.8  # past the double-click interval: the next press starts a drag
xdotool mousemove --window "$window" 22 80
drag_to "$window" 300 80
expect_eq "a word dragged to the line's end" "$(box_text click_input)" " betaalpha"
drag_from() {  # what --text or --file, and its value
  "$drag_source" "$1" "$2" >"$work/drag.log" 2>&1 &
  local source_pid=$!
  local source
  source=$(xdotool search --sync --onlyvisible --name '^drag source$' | head -n1)
  xdotool windowmove --sync "$source" 600 400
  xdotool mousemove --window "$source" 80 50
  drag_to "$window" 300 80
  kill "$source_pid" 2>/dev/null || true
  wait "$source_pid" 2>/dev/null || true
}
drag_from --text "dropped"
expect_eq "text dragged from another program" "$(box_text click_input)" " betaalphadropped"
printf 'from a file\r\ncaf\xc3\xa9' >"$work/dropped.txt"
drag_from --file "$work/dropped.txt"
expect_eq "a dropped UTF-8 file" "$(box_text click_input)" "$(printf 'from a file\r\ncaf\xc3\xa9')"
printf 'ab\xff\xfe' >"$work/dropped.bin"
drag_from --file "$work/dropped.bin"
dialog=$(find_dialog)
[ -n "$dialog" ] || fail "no dialog after dropping a file that is not UTF-8"
xdotool key --clearmodifiers Return
sleep 0.3
expect_eq "a dropped file that is not UTF-8 changes nothing" "$(box_text click_input)" "$(printf 'from a file\r\ncaf\xc3\xa9')"

# 30 MB pasted through the real clipboard, line breaks and all, encoded as
# a string, and the whole result read back through the clipboard.
python3 - "$work/big.txt" <<'PYTHON'
import random, sys
random.seed(7)
words = ["caf\u00e9", "na\u00efve", "\u6771\u4eac", "\u65e5\u672c\u8a9e", "\U0001F600", "hello",
         "world", "a+b", "50%", "x=1&y=2", "\u00c5ngstr\u00f6m", "\u03b1\u03b2\u03b3"]
parts, size = [], 0
while size < 30 * 1024 * 1024:
    word = random.choice(words) + random.choice("   \n\t,")
    parts.append(word)
    size += len(word.encode())
open(sys.argv[1], "w", encoding="utf-8", newline="").write("".join(parts))
PYTHON
python3 -c 'import sys, urllib.parse; sys.stdout.write(urllib.parse.quote_plus(open(sys.argv[1], "rb").read(), safe=""))' \
  "$work/big.txt" >"$work/big.expected"
# Pastes a file into the input through the real clipboard, runs a command
# (its button's click), and reads the whole output back the same way.
convert_through_clipboard() {  # input file, click_encode or click_decode, output file
  click_input
  xdotool key --clearmodifiers ctrl+a BackSpace
  xclip -selection clipboard -i "$1"
  xdotool key --clearmodifiers ctrl+v
  sleep 1
  "$2"
  click_output
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 1
  xclip -o -selection clipboard >"$3"
}
click_string
convert_through_clipboard "$work/big.txt" click_encode "$work/big.encoded"
cmp -s "$work/big.encoded" "$work/big.expected" ||
  fail "30 MB: the encoding read back ($(stat -c %s "$work/big.encoded") bytes) is not the expected one ($(stat -c %s "$work/big.expected") bytes)"
echo "ok: 30 MB pasted, encoded and read back exactly ($(stat -c %s "$work/big.expected") bytes)"

# The percent-encodings of texts a little over a megabyte, where the two
# halves of a long decoding meet at a seam that once lost characters or
# crashed the window: pasted, decoded, and read back exactly.
for fixture in seam-1100k seam-1600k; do
  text="$(dirname "$0")/../data/$fixture.txt"
  python3 -c 'import sys, urllib.parse; sys.stdout.write(urllib.parse.quote(open(sys.argv[1], "rb").read(), safe=""))' \
    "$text" >"$work/$fixture.encoded"
  convert_through_clipboard "$work/$fixture.encoded" click_decode "$work/$fixture.decoded"
  kill -0 "$app_pid" 2>/dev/null || fail "$fixture: the window is gone after Decode"
  cmp -s "$work/$fixture.decoded" "$text" ||
    fail "$fixture: the decoding read back ($(stat -c %s "$work/$fixture.decoded") bytes) is not the text"
  echo "ok: $fixture decoded in the window and read back exactly"
done

click_input
xdotool key --clearmodifiers ctrl+a BackSpace
click_url

# The keyboard: Tab to a button and press Enter or Space; Enter and Space
# select a radio button; a click in the blank part of a radio's box selects it.
replace_input "k b"
xdotool key --clearmodifiers Tab Tab Return
sleep 0.2
expect_eq "Enter on Encode" "$(box_text click_output)" "http%3A%2F%2Fk%20b"
click_input
xdotool key --clearmodifiers Tab Tab Tab space
sleep 0.2
expect_eq "Space on Decode" "$(box_text click_output)" "http://k b"
replace_input "http://"
xdotool key --clearmodifiers shift+Tab Return  # from the input back to URL, then String
sleep 0.1
xdotool key --clearmodifiers shift+Tab Return
sleep 0.2
expect_eq "Enter selects String" "$(box_text click_input)" ""
click 419 178  # URL's box, right of its text
expect_eq "a click in the blank part selects URL" "$(box_text click_input)" "http://"

# The header's buttons hand their links to the desktop.
click 408 48
expect_eq "Email opens" "$(opened_link)" "mailto:feedback@example.com?Subject=Corvuna"
click 408 20
expect_eq "Home opens" "$(opened_link)" "http://www.example.com/"

# Closing the window ends the program, asking nothing, with exit code 0.
wmctrl -i -c "$window"
status=0
wait "$app_pid" || status=$?
app_pid=""
expect_eq "exit code" "$status" "0"

# A screen twice as dense and twice as large (192 dpi): the window is twice
# as large in device pixels, laid out alike, with the logo drawn from its
# vector source.
start_display scaled 2048x1536 -dpi 192
QT_SCALE_FACTOR=2 "$program" >"$work/scaled.log" 2>&1 &
app_pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Corvuna - Quenmark$' | head -n1)
expect_eq "window size at 2x" "$(xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w"x"h}')" "880x394"
sleep 0.3
screenshot corvuna-2x.png
# The message dialog twice as large too, its sentence still on one line.
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" 200 200 click 1
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 30 "%zz"
xdotool mousemove --window "$window" 784 230 click 1
dialog=$(find_dialog)
[ -n "$dialog" ] || fail "no dialog at 2x"
size_2x=$(xwininfo -id "$dialog" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w" "h}')
read -r width_2x height_2x <<<"$size_2x"
[ "$height_2x" -lt 160 ] && [ "$width_2x" -gt 600 ] || fail "the dialog at 2x is ${width_2x}x$height_2x"
echo "ok: the dialog at 2x (${width_2x}x$height_2x)"
xdotool key --clearmodifiers Return
kill "$app_pid"
app_pid=""

# A dark desktop palette, the user's own Qt colour scheme, for the record.
if [ -n "$shots" ] && [ -f /usr/share/qt6ct/colors/darker.conf ]; then
  mkdir -p "$work/config/qt6ct"
  printf '[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\nstyle=Fusion\n' \
    >"$work/config/qt6ct/qt6ct.conf"
  start_display dark 1024x768
  XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORMTHEME=qt6ct "$program" >"$work/dark.log" 2>&1 &
  app_pid=$!
  window=$(xdotool search --sync --onlyvisible --name '^Corvuna - Quenmark$' | head -n1)
  replace_input "example"
  click_encode
  screenshot corvuna-dark.png
fi
echo "end-to-end: all passed"
