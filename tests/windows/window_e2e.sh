#!/usr/bin/env bash
# Drives corvuna.exe under Wine in a private X server, as a person would: keys
# and the mouse through xdotool; what it shows read back from its controls by
# probe.exe, as an accessibility tool reads them. Then starts it again on a
# screen scaled twice.
#   window_e2e.sh CORVUNA_EXE PROBE_EXE [SCREENSHOT_DIR]
# Runs in WINEPREFIX. With SCREENSHOT_DIR it saves corvuna-windows.png and
# corvuna-windows-2x.png there (ImageMagick's import); docs/ holds them.
# "check && echo ok || fail": an echo that failed is a failure too.
# shellcheck disable=SC2015
set -euo pipefail
program=$(realpath "$1")
probe=$(realpath "$2")
shots=${3:-}

work=$(mktemp -d)
pids=()
cleanup() {
  kill "${app_pid:-}" "${pids[@]}" 2>/dev/null || true
  wine_dpi 96 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../e2e/checks.sh"

start_display main 1024x768

# Stand-ins for the desktop's openers, which Wine's shell hands links to,
# first on PATH: each records what it was given.
mkdir "$work/bin"
for opener in xdg-open xdg-email; do
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/opened"\n' "$work" >"$work/bin/$opener"
  chmod +x "$work/bin/$opener"
done
export PATH="$work/bin:$PATH"

# The screen's dots per inch, as Windows' display settings set them.
wine_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver --wait
}

start_program() {
  wine "$program" >"$work/app.log" 2>&1 &
  app_pid=$!
  window=$(xdotool search --sync --onlyvisible --name '^Corvuna - Quenmark$' | head -n1)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 0.5
}

probe() { wine "$probe" "$@" 2>/dev/null | tr -d '\r'; }
# A control's text as UTF-8, exactly: line breaks as they are.
text_of() {  # control id
  probe text "$1" 'Z:'"$work/text" >/dev/null
  iconv -f UTF-16LE -t UTF-8 "$work/text"
}
control_line() { probe window | grep "^control $1 "; }

# Controls by id, as windows/Layout.h numbers them.
memo1=101 memo2=102 encode=103 decode=104 home=105 email=106 string=107 url=108

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
click_control() {  # id: the middle of the control, where probe places it
  local place size x y w h
  read -r place size <<<"$(control_line "$1" | grep -o '[0-9]*,[0-9]* [0-9]*x[0-9]*')"
  x=${place%,*} y=${place#*,} w=${size%x*} h=${size#*x}
  # The client area's origin within the X window, the frame being Wine's own.
  click $((x + w / 2 + frame_x)) $((y + h / 2 + frame_y))
}
replace_input() {
  click_control $memo1
  xdotool key --clearmodifiers ctrl+Home ctrl+shift+End BackSpace
  xdotool type --delay 40 "$1"
  sleep 0.3
}

wine_dpi 96
start_program
# Where the client area starts in the X window: Wine draws no frame of its
# own under a window manager, so this is 0, 0; kept apart for clarity.
frame_x=0 frame_y=0

probe window >"$work/window"
expect_eq "caption" "$(sed -n 's/^caption: //p' "$work/window")" "Corvuna - Quenmark"
expect_eq "client area at 96 dpi" "$(sed -n 's/^client: //p' "$work/window")" "440x197"
# MAINICON in the title bar and the taskbar, as Wine hands it to X.
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the window shows no icon"
echo "ok: the window's icon"
while IFS= read -r line; do
  grep -qxF -- "$line" "$work/window" || fail "no '$line' in: $(cat "$work/window")"
done <<'CONTROLS'
control 101 TMemo "http://" 10,74 333x53 tabstop
control 102 TMemo "" 10,138 333x53 tabstop
control 103 Button "Encode" 352,72 80x22 tabstop
control 104 Button "Decode" 352,104 80x22 tabstop
control 105 Button "Home" 384,8 49x25 tabstop
control 106 Button "Email" 384,40 49x17 tabstop
control 107 Button "String" 367,148 56x19
control 108 Button "URL" 367,169 56x19 checked tabstop
control 109 Static "Corvuna" 64,8 305x23
control 110 Static "by Tavrin" 224,40 120x15
control 111 Static "" 0,0 57x65
control 112 Static "" 0,0 440x65
control 113 Button "Type" 352,128 81x65
CONTROLS
echo "ok: every control in its place, with its text, as a screen reader reads it"
# (Windows marks only the checked radio button a Tab stop; the window's Tab
# goes to both, as the Tab order below shows.)
# (The text boxes within the sunken edges of their places, 8,72 and 8,136 337x57.)
expect_eq "the input at start" "$(text_of $memo1)" "http://"
expect_eq "the caret after http:// at start" "$(probe selection $memo1)" "7 7"
expect_eq "the input has the focus at start" "$(probe window | sed -n 's/^focus: //p')" "$memo1"
xdotool key --clearmodifiers ctrl+z
sleep 0.3
expect_eq "nothing to undo at start" "$(text_of $memo1)" "http://"

# The screenshot shows the window after encoding "example" as a URL.
replace_input "example"
click_control $encode
expect_eq "URL encode: the input" "$(text_of $memo1)" "http://example"
expect_eq "URL encode: the output" "$(text_of $memo2)" "http%3A%2F%2Fexample"
[ -n "$shots" ] && command -v import >/dev/null && import -window "$window" "$shots/corvuna-windows.png" &&
  echo "screenshot: $shots/corvuna-windows.png"
click_control $decode
expect_eq "decode" "$(text_of $memo2)" "http://example"

click_control $string
replace_input "a b+c"
click_control $encode
expect_eq "String encode" "$(text_of $memo2)" "a+b%2Bc"
click_control $url
expect_eq "URL keeps a typed input" "$(text_of $memo1)" "a b+c"
replace_input "http://"
click_control $string
expect_eq "String clears a bare http://" "$(text_of $memo1)" ""
click_control $url
expect_eq "URL fills an empty input" "$(text_of $memo1)" "http://"

# A malformed escape: the message dialog, modal over the window, no icon, one
# OK; Enter closes it, the escape is selected, the output kept.
replace_input "ab%zzcd"
click_control $decode
probe dialog >"$work/dialog"
while IFS= read -r line; do
  grep -qxF -- "$line" "$work/dialog" || fail "dialog: no '$line' in: $(cat "$work/dialog")"
done <<'DIALOG'
title: ""
Static: "String to be decoded contains invalid % escape sequence."
Button: "OK"
window takes input: no
DIALOG
grep -q '^icon' "$work/dialog" && fail "the dialog shows an icon"
[ "$(grep -c '^Button' "$work/dialog")" = 1 ] || fail "the dialog has $(grep -c '^Button' "$work/dialog") buttons"
# One line of an 11-pixel font (two take at least 26 pixels): the message
# is wrapped only at half the screen's width.
[ "$(sed -n 's/^text size: [0-9]*x//p' "$work/dialog")" -lt 26 ] ||
  fail "the message is wrapped: $(grep '^text size' "$work/dialog")"
# MAINICON in its title bar, as in the window's.
dialog_window=$(xdotool search --onlyvisible --class 'corvuna.exe' | grep -vx "$window" | head -n1)
xprop -id "$dialog_window" _NET_WM_ICON | grep -q 'Icon (' || fail "the dialog's title bar shows no icon"
echo "ok: the decode error's dialog"
xdotool key --clearmodifiers Return
sleep 0.5
probe dialog >/dev/null && fail "Enter did not close the dialog"
echo "ok: Enter closes the dialog"
expect_eq "the malformed escape selected" "$(probe selection $memo1)" "2 5"
expect_eq "the output kept after the error" "$(text_of $memo2)" "a+b%2Bc"
xdotool type --delay 40 "X"
sleep 0.3
expect_eq "typing mends the escape" "$(text_of $memo1)" "abXcd"

# Scroll bars only where the text does not fit.
expect_eq "no scroll bars while the text fits" "$(probe scrollbars $memo1)" ""
replace_input "$(printf 'x%.0s' $(seq 80))"
expect_eq "a long line: the horizontal bar" "$(probe scrollbars $memo1)" "horizontal"
xdotool key --clearmodifiers Return Return Return Return Return
sleep 0.3
expect_eq "and many lines: both" "$(probe scrollbars $memo1)" "vertical horizontal"
replace_input "short"
expect_eq "short again: none" "$(probe scrollbars $memo1)" ""
# The output's bars follow each result.
replace_input "$(printf 'x%.0s' $(seq 80))"
click_control $encode
expect_eq "a long result: the output's horizontal bar" "$(probe scrollbars $memo2)" "horizontal"
replace_input "short"
click_control $encode
expect_eq "a short result: no bar" "$(probe scrollbars $memo2)" ""
replace_input "x"
xdotool key --clearmodifiers Return Return Return Return Return
click_control $decode
expect_eq "a result of many lines: the vertical bar" "$(probe scrollbars $memo2)" "vertical"

# Cutting from the read-only output copies and leaves it as it was.
replace_input "cut me"
click_control $decode
click_control $memo2
xdotool key --clearmodifiers ctrl+a ctrl+x
sleep 0.3
probe clipboard 'Z:'"$work/clipboard" || fail "nothing on the clipboard after Ctrl+X in the output"
expect_eq "Ctrl+X in the output copies" "$(iconv -f UTF-16LE -t UTF-8 "$work/clipboard")" "cut me"
expect_eq "and cuts nothing" "$(text_of $memo2)" "cut me"

# The arrows in the Type group select, as Windows' own radio buttons do.
replace_input "http://"
click_control $url
xdotool key --clearmodifiers Up
sleep 0.3
control_line $string | grep -q ' checked' || fail "Up selects nothing: $(control_line $string)"
expect_eq "Up selects String, which clears a bare http://" "$(text_of $memo1)" ""
xdotool key --clearmodifiers Down
sleep 0.3
control_line $url | grep -q ' checked' || fail "Down selects nothing: $(control_line $url)"
expect_eq "Down selects URL, which fills the empty input" "$(text_of $memo1)" "http://"

# Text exactly: what a Windows program copies, line feeds alone, a carriage
# return alone, a tab, and a character beyond the BMP, pasted, encoded and
# decoded back unchanged.
printf 'a\nb\rc\td\xf0\x9f\x98\x80' | iconv -f UTF-8 -t UTF-16LE >"$work/pasted"
probe paste 'Z:'"$work/pasted"
click_control $string
click_control $memo1
xdotool key --clearmodifiers ctrl+Home ctrl+shift+End BackSpace ctrl+v
sleep 0.3
expect_eq "pasted exactly" "$(text_of $memo1 | od -An -tx1 | tr -d ' \n')" "$(printf 'a\nb\rc\td\xf0\x9f\x98\x80' | od -An -tx1 | tr -d ' \n')"
click_control $encode
expect_eq "encoded exactly" "$(text_of $memo2)" "a%0Ab%0Dc%09d%F0%9F%98%80"
click_control $url

# The keyboard: Tab goes round the controls in the layout's order; Enter
# and Space press a focused button or select a focused radio button; Enter
# in the input breaks the line.
click_control $memo1
order=""
for _ in 1 2 3 4 5 6 7 8; do
  xdotool key --clearmodifiers Tab
  sleep 0.2
  order="$order $(probe window | sed -n 's/^focus: //p')"
done
expect_eq "the Tab order" "$order" " $memo2 $encode $decode $home $email $string $url $memo1"
control_line $string | grep -q ' checked' && fail "Tab onto String selected it"
control_line $url | grep -q ' checked' || fail "Tab onto String deselected URL"
echo "ok: Tab onto a radio button selects nothing"
replace_input "k b"
xdotool key --clearmodifiers Tab Tab Return
sleep 0.3
expect_eq "Enter on Encode" "$(text_of $memo2)" "http%3A%2F%2Fk%20b"
click_control $memo1
xdotool key --clearmodifiers Tab Tab Tab space
sleep 0.3
expect_eq "Space on Decode" "$(text_of $memo2)" "http://k b"
replace_input "x"
xdotool key --clearmodifiers Return
xdotool type --delay 40 "y"
sleep 0.3
expect_eq "Enter in the input breaks the line" "$(text_of $memo1)" "$(printf 'x\r\ny')"
replace_input "http://"
xdotool key --clearmodifiers shift+Tab Return  # from the input back to URL, then String
sleep 0.2
xdotool key --clearmodifiers shift+Tab Return
sleep 0.3
expect_eq "Enter selects String" "$(text_of $memo1)" ""
click_control $url

# The text box's own: U+0000 decoded and copied out exactly; keys by
# words; undo and redo; a read-only output; the context menu's items.
click_control $string
replace_input "a%00b%0D%0Ac"
click_control $decode
expect_eq "U+0000 decoded exactly" "$(text_of $memo2 | od -An -tx1 | tr -d ' \n')" "$(printf 'a\0b\r\nc' | od -An -tx1 | tr -d ' \n')"
click_control $memo2
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.3
probe clipboard 'Z:'"$work/copied" || fail "nothing copied from the output"
expect_eq "U+0000 copied out exactly" "$(iconv -f UTF-16LE -t UTF-8 "$work/copied" | od -An -tx1 | tr -d ' \n')" "$(printf 'a\0b\r\nc' | od -An -tx1 | tr -d ' \n')"
xdotool type --delay 40 "typed"
xdotool key --clearmodifiers BackSpace Delete ctrl+v Return
sleep 0.3
expect_eq "the read-only output takes no edit" "$(text_of $memo2 | od -An -tx1 | tr -d ' \n')" "$(printf 'a\0b\r\nc' | od -An -tx1 | tr -d ' \n')"
replace_input "one two three"
xdotool key --clearmodifiers ctrl+Home ctrl+Right ctrl+shift+Right
sleep 0.3
expect_eq "Ctrl+Right by words, with Shift selecting" "$(probe selection $memo1)" "4 8"
xdotool key --clearmodifiers ctrl+BackSpace
sleep 0.3
expect_eq "Ctrl+BackSpace takes the selection" "$(text_of $memo1)" "one three"
xdotool key --clearmodifiers ctrl+End ctrl+BackSpace
sleep 0.3
expect_eq "Ctrl+BackSpace takes a word" "$(text_of $memo1)" "one "
xdotool key --clearmodifiers ctrl+z
sleep 0.3
expect_eq "Ctrl+Z undoes it" "$(text_of $memo1)" "one three"
xdotool key --clearmodifiers ctrl+y
sleep 0.3
expect_eq "Ctrl+Y redoes it" "$(text_of $memo1)" "one "
# The context menu, by its items' letters: what the system's edit control
# offers, greyed where it does not apply.
menu_item() {  # control id, the item's letter
  local place size
  read -r place size <<<"$(control_line "$1" | grep -o '[0-9]*,[0-9]* [0-9]*x[0-9]*')"
  xdotool mousemove --window "$window" $((${place%,*} + 20)) $((${place#*,} + 8)) click 3
  sleep 0.5
  xdotool key --clearmodifiers "$2"
  sleep 0.3
}
replace_input "one two"
menu_item $memo1 a
expect_eq "the menu's Select All" "$(probe selection $memo1)" "0 7"
menu_item $memo1 t
expect_eq "the menu's Cut" "$(text_of $memo1)" ""
menu_item $memo1 p
expect_eq "the menu's Paste" "$(text_of $memo1)" "one two"
menu_item $memo1 u
expect_eq "the menu's Undo" "$(text_of $memo1)" ""
menu_item $memo1 p
click_control $decode
menu_item $memo2 a
menu_item $memo2 t
expect_eq "Cut greyed in the read-only output" "$(text_of $memo2)" "one two"
menu_item $memo2 d
expect_eq "Delete greyed in the read-only output" "$(text_of $memo2)" "one two"

# 10 MB pasted, encoded and decoded back, read back exactly.
python3 - "$work/big.txt" <<'PYTHON'
import random, sys
random.seed(7)
words = ["caf\u00e9", "\u6771\u4eac", "\U0001F600", "hello", "\u05e9\u05dc\u05d5\u05dd", "a+b",
         "50%", "x=1&y=2", "\u03b1\u03b2\u03b3", "\u0645\u0631\u062d\u0628\u0627"]
parts, size = [], 0
while size < 10 * 1024 * 1024:
    word = random.choice(words) + random.choice("   \r\n\t,")
    parts.append(word)
    size += len(word.encode())
open(sys.argv[1], "w", encoding="utf-8", newline="").write("".join(parts))
PYTHON
iconv -f UTF-8 -t UTF-16LE "$work/big.txt" >"$work/big.utf16"
python3 -c 'import sys, urllib.parse; sys.stdout.write(urllib.parse.quote_plus(open(sys.argv[1], "rb").read(), safe="-._~"))' \
  "$work/big.txt" >"$work/big.expected"
probe paste-into $memo1 'Z:'"$work/big.utf16" >/dev/null
probe time $encode >/dev/null
cmp -s <(text_of $memo2) "$work/big.expected" && echo "ok: 10 MB encoded exactly" || fail "10 MB encoded otherwise"
iconv -f UTF-8 -t UTF-16LE "$work/big.expected" >"$work/encoded.utf16"
probe paste-into $memo1 'Z:'"$work/encoded.utf16" >/dev/null
probe time $decode >/dev/null
# (A space encoded as "+" decodes as "+".)
python3 -c 'import sys, urllib.parse; sys.stdout.buffer.write(urllib.parse.unquote_to_bytes(open(sys.argv[1]).read()))' \
  "$work/big.expected" >"$work/big.decoded"
cmp -s <(text_of $memo2) "$work/big.decoded" && echo "ok: and decoded back exactly" || fail "10 MB decoded otherwise"
click_control $url

# A file dropped on the input takes its place, read as UTF-8; one that is
# not UTF-8 changes nothing and brings the dialog that says so. (Dragged
# from the Linux build's drag source, through X11 to Wine.)
if [ -n "${DRAG_SOURCE:-}" ] && [ -x "$DRAG_SOURCE" ]; then
  drag_file() {
    "$DRAG_SOURCE" --file "$1" >"$work/drag.log" 2>&1 &
    local source_pid=$!
    local source
    source=$(xdotool search --sync --onlyvisible --name '^drag source$' | head -n1)
    xdotool windowmove --sync "$source" 600 400
    xdotool mousemove --window "$source" 80 50
    drag_to "$window" 100 100
    kill "$source_pid" 2>/dev/null || true
    wait "$source_pid" 2>/dev/null || true
  }
  printf 'from a file\r\ncaf\xc3\xa9' >"$work/dropped.txt"
  drag_file "$work/dropped.txt"
  expect_eq "a dropped UTF-8 file" "$(text_of $memo1)" "$(printf 'from a file\r\ncaf\xc3\xa9')"
  printf 'ab\xff\xfe' >"$work/dropped.bin"
  drag_file "$work/dropped.bin"
  probe dialog >"$work/dialog" || fail "no dialog after dropping a file that is not UTF-8"
  grep -q 'is not UTF-8 text' "$work/dialog" || fail "the dialog says: $(cat "$work/dialog")"
  xdotool key --clearmodifiers Return
  sleep 0.3
  expect_eq "a dropped file that is not UTF-8 changes nothing" "$(text_of $memo1)" "$(printf 'from a file\r\ncaf\xc3\xa9')"
else
  echo "skipped: dropped files (no DRAG_SOURCE)"
fi

# The header's buttons hand their links to the shell, which hands them on.
click_control $home
expect_eq "Home opens" "$(opened_link)" "http://www.example.com/"
click_control $email
expect_eq "Email opens" "$(opened_link)" "mailto:feedback@example.com?Subject=Corvuna"

# Closing the window ends the program with exit code 0.
wmctrl -i -c "$window"
status=0
wait "$app_pid" || status=$?
app_pid=""
expect_eq "exit code" "$status" "0"

# Twice the dots per inch: the window twice as large, laid out alike.
wine_dpi 192
start_program
probe window >"$work/window-2x"
expect_eq "dpi at 200 %" "$(sed -n 's/^dpi: //p' "$work/window-2x")" "192"
expect_eq "client area at 200 %" "$(sed -n 's/^client: //p' "$work/window-2x")" "880x394"
grep -qxF 'control 103 Button "Encode" 704,144 160x44 tabstop' "$work/window-2x" ||
  fail "Encode at 200 %: $(grep '^control 103' "$work/window-2x")"
echo "ok: the layout at 200 %"
[ -n "$shots" ] && command -v import >/dev/null && import -window "$window" "$shots/corvuna-windows-2x.png" &&
  echo "screenshot: $shots/corvuna-windows-2x.png"
wmctrl -i -c "$window"
wait "$app_pid" || true
app_pid=""
wine_dpi 96
echo "Windows end-to-end: all passed"
