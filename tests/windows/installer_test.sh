#!/usr/bin/env bash
# The Windows installer under Wine, as an administrator deploying it would
# run it: silently (/S) into Program Files\Corvuna, with its Start-menu
# shortcut and its entry in Windows' list of installed programs; the
# installed program shows its window, and corvuna-cli converts; the
# uninstaller, silent too, removes every file it put there. The .zip holds
# the same programs.
#   installer_test.sh INSTALLER_EXE ZIP PROBE_EXE
# Runs in WINEPREFIX, in a private X server.
set -euo pipefail
installer=$(realpath "$1")
zip=$(realpath "$2")
probe=$(realpath "$3")

work=$(mktemp -d)
pids=()
cleanup() {
  kill "${app_pid:-}" "${pids[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../e2e/checks.sh"

start_xvfb main 1024x768

drive_c="$WINEPREFIX/drive_c"
installed="$drive_c/Program Files/Corvuna"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvuna'

wine "$installer" /S
wineserver --wait
[ -f "$installed/corvuna.exe" ] && [ -f "$installed/corvuna-cli.exe" ] ||
  fail "not installed in Program Files\\Corvuna: $(ls -R "$drive_c/Program Files")"
echo "ok: installed silently into Program Files\\Corvuna"
find "$drive_c/ProgramData" "$drive_c/users" -iname 'Corvuna.lnk' | grep -q . ||
  fail "no Start-menu shortcut"
echo "ok: a Start-menu shortcut"
wine reg query "$uninstall_key" /v UninstallString >"$work/registered" 2>/dev/null ||
  fail "not in the list of installed programs"
grep -qi 'Uninstall.exe' "$work/registered" || fail "no uninstaller registered: $(cat "$work/registered")"
echo "ok: registered with Windows' list of installed programs"

wine "$installed/corvuna.exe" >"$work/app.log" 2>&1 &
app_pid=$!
wine "$probe" window | tr -d '\r' >"$work/window" || fail "the installed program shows no window"
expect_eq "the installed program's window" "$(sed -n 's/^caption: //p' "$work/window")" "Corvuna - Quenmark"
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""
expect_eq "the installed corvuna-cli" "$(printf 'a b' | wine "$installed/corvuna-cli.exe" encode -t string)" "a+b"
wineserver --wait

listed=$(find "$installed" -type f | sort)
wine "$installed/Uninstall.exe" /S
# The uninstaller runs a copy of itself and returns at once: wait for it.
for _ in $(seq 100); do
  [ -e "$installed" ] || break
  sleep 0.2
done
wineserver --wait
[ ! -e "$installed" ] || fail "left behind: $(find "$installed")"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "still in the list of installed programs"
echo "ok: the uninstaller removed every file ($(echo "$listed" | wc -l) files) and its entry"

python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip" >"$work/zipped"
grep -q '/corvuna.exe$' "$work/zipped" && grep -q '/corvuna-cli.exe$' "$work/zipped" ||
  fail "the .zip lacks a program: $(cat "$work/zipped")"
echo "ok: the .zip holds both programs"
