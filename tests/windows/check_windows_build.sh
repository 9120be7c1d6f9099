#!/usr/bin/env bash
# What a Windows build needs, checked without Windows: the resource script is
# compiled with MinGW-w64's windres into a minimal executable and read back,
# and the Windows branch of the code compiles against the Windows headers.
#   check_windows_build.sh SOURCE_DIR RESOURCE_SCRIPT
set -euo pipefail
source_dir=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

x86_64-w64-mingw32-windres --input-format=rc -O coff "$script" "$work/resources.o"
echo 'int main(void) { return 0; }' >"$work/main.c"
x86_64-w64-mingw32-gcc -mwindows "$work/main.c" "$work/resources.o" -o "$work/Corvuna.exe"
/usr/bin/python3 "$source_dir/tests/windows/check_resources.py" "$work/Corvuna.exe"

x86_64-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I"$source_dir" \
  "$source_dir/platform/TMisc_win.cpp"
echo "ok: the Windows link opener compiles"
