#!/usr/bin/env bash
# The Windows installer under Wine, as an administrator deploying it would
# run it, silently (/S), and as a person would, page by page: into Program
# Files\Corvuna\bin, with its Start-menu shortcut, which starts the
# program, and its entry in Windows' list of installed programs; each PATH
# choice puts bin on that PATH, where a new cmd finds corvuna-cli, and the
# desktop icon is made when asked for; the uninstaller, silent too, removes
# every file, shortcut and PATH entry it made. The .zip holds the same
# programs.
#   installer_test.sh INSTALLER_EXE ZIP PROBE_EXE
# Runs in WINEPREFIX, in a private X server.
# "check && echo ok || fail": an echo that failed is a failure too.
# shellcheck disable=SC2015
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

start_display main 1024x768

drive_c="$WINEPREFIX/drive_c"
installed="$drive_c/Program Files/Corvuna"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvuna'
system_environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
user_environment='HKCU\Environment'
start_menu='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Corvuna'
desktop_icon="$drive_c/users/Public/Desktop/Corvuna.lnk"

probe() { wine "$probe" "$@" 2>/dev/null | tr -d '\r'; }
# A PATH in the registry, empty where there is none.
path_in() { { wine reg query "$1" /v PATH 2>/dev/null || true; } | tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p'; }
# What a new cmd finds on PATH, once Wine has taken the registry's anew.
cmd_finds_cli() {
  wineserver --wait
  [ "$(printf 'a b' | wine cmd /c corvuna-cli encode -t string 2>/dev/null | tr -d '\r')" = "a+b" ]
}

# The installer's pages, walked as a person would: the options clicked on
# the options page, Next on each.
install_by_pages() {  # the options to click...
  wine "$installer" >/dev/null 2>&1 &
  wait_for_page "Welcome to Corvuna Setup"
  click_on_page "&Next >"
  # Straight to the options: no licence to accept.
  wait_for_page "Install Options"
  local option
  for option in "$@"; do click_on_page "$option"; done
  click_on_page "&Next >"
  wait_for_page "Choose Install Location"
  click_on_page "&Next >"
  wait_for_page "Choose Start Menu Folder"
  click_on_page "&Install"
  wait_for_page "Completing Corvuna Setup"
  click_on_page "&Finish"
  wineserver --wait
}
click_on_page() { probe click 'Corvuna Setup' "$1" || fail "no button '$1': $(probe page 'Corvuna Setup')"; }
wait_for_page() {  # a text the page shows
  local page
  for _ in $(seq 100); do
    page=$(probe page 'Corvuna Setup' || true)
    grep -qxF -- "$1" <<<"$page" && return
    sleep 0.2
  done
  fail "the installer shows no page '$1': $(probe page 'Corvuna Setup')"
}

uninstall() {
  wine "$installed/Uninstall.exe" /S
  # The uninstaller runs a copy of itself and returns at once: wait for it.
  for _ in $(seq 100); do
    [ -e "$installed" ] || break
    sleep 0.2
  done
  wineserver --wait
  [ ! -e "$installed" ] || fail "left behind: $(find "$installed")"
  wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "still in the list of installed programs"
  find "$drive_c/ProgramData" "$drive_c/users" -iname 'Corvuna*.lnk' | grep . && fail "a shortcut left behind"
  return 0
}

system_path=$(path_in "$system_environment")
wine "$installer" /S
wineserver --wait
[ -f "$installed/bin/corvuna.exe" ] && [ -f "$installed/bin/corvuna-cli.exe" ] ||
  fail "not installed in Program Files\\Corvuna\\bin: $(ls -R "$drive_c/Program Files")"
printf '%s\n' 'ok: installed silently into Program Files\Corvuna\bin'
wine reg query "$uninstall_key" /v UninstallString >"$work/registered" 2>/dev/null ||
  fail "not in the list of installed programs"
grep -qi 'Uninstall.exe' "$work/registered" || fail "no uninstaller registered: $(cat "$work/registered")"
size=$(wine reg query "$uninstall_key" /v EstimatedSize 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_DWORD *//p')
actual=$(du -sk "$installed" | cut -f1)
[ -n "$size" ] && [ $((size)) -ge $((actual / 2)) ] && [ $((size)) -le $((actual * 2)) ] ||
  fail "the size the list shows: '$size' KiB for $actual KiB"
echo "ok: registered with Windows' list of installed programs, with its size"
[ "$(path_in "$system_environment")" = "$system_path" ] || fail "PATH changed by default"
[ -e "$desktop_icon" ] && fail "a desktop icon by default"

# The Start-menu shortcut names the installed program and starts it.
shortcut=$(find "$drive_c/ProgramData" "$drive_c/users" -iname 'Corvuna.lnk' | head -n1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut"
target=$(strings "$shortcut" | grep -i 'corvuna.exe$' | tail -n1)
expect_eq "the shortcut's target" "$target" 'C:\Program Files\Corvuna\bin\corvuna.exe'
[ -f "$(winepath -u "$target" 2>/dev/null)" ] || fail "the shortcut's target does not exist: $target"
wine start "$start_menu\\Corvuna.lnk"
probe window >"$work/window" || fail "the Start-menu shortcut starts nothing"
expect_eq "the window the Start-menu shortcut starts" "$(sed -n 's/^caption: //p' "$work/window")" "Corvuna - Quenmark"
probe close >/dev/null
wineserver --wait
expect_eq "the installed corvuna-cli" "$(printf 'a b' | wine "$installed/bin/corvuna-cli.exe" encode -t string)" "a+b"
wineserver --wait

listed=$(find "$installed" -type f | sort)
uninstall
echo "ok: the uninstaller removed every file ($(echo "$listed" | wc -l) files) and its entry"

# On PATH for all users, with a desktop icon: chosen on the options page.
install_by_pages "Add Corvuna to the system PATH for all users" "Create Corvuna Desktop Icon"
case ";$(path_in "$system_environment");" in
  *";C:\\Program Files\\Corvuna\\bin;"*) echo "ok: bin on the system PATH" ;;
  *) fail "not on the system PATH: $(path_in "$system_environment")" ;;
esac
cmd_finds_cli && echo "ok: a new cmd finds corvuna-cli" || fail "a new cmd does not find corvuna-cli"
[ -e "$desktop_icon" ] && echo "ok: the desktop icon" || fail "no desktop icon"
uninstall
expect_eq "the system PATH after uninstalling" "$(path_in "$system_environment")" "$system_path"
cmd_finds_cli && fail "corvuna-cli still found after uninstalling"
echo "ok: the uninstaller removed the PATH entry and the desktop icon"

# On PATH for the current user alone.
user_path=$(path_in "$user_environment")
install_by_pages "Add Corvuna to the system PATH for current user"
case ";$(path_in "$user_environment");" in
  *";C:\\Program Files\\Corvuna\\bin;"*) echo "ok: bin on the user's PATH" ;;
  *) fail "not on the user's PATH: $(path_in "$user_environment")" ;;
esac
[ "$(path_in "$system_environment")" = "$system_path" ] || fail "the system PATH changed for one user"
cmd_finds_cli && echo "ok: a new cmd finds corvuna-cli" || fail "a new cmd does not find corvuna-cli"
uninstall
expect_eq "the user's PATH after uninstalling" "$(path_in "$user_environment")" "$user_path"
echo "ok: the uninstaller removed the user's PATH entry"

python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip" >"$work/zipped"
grep -q '/corvuna.exe$' "$work/zipped" && grep -q '/corvuna-cli.exe$' "$work/zipped" ||
  fail "the .zip lacks a program: $(cat "$work/zipped")"
echo "ok: the .zip holds both programs"
