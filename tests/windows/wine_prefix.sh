#!/usr/bin/env bash
# Makes the Wine prefix that the Windows build's tests run in (WINEPREFIX),
# once, and waits until Wine has finished setting it up.
set -euo pipefail
[ -f "$WINEPREFIX/system.reg" ] || wineboot --init
wineserver --wait
echo "Wine prefix ready: $WINEPREFIX"
