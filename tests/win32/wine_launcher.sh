#!/usr/bin/env bash
# Starts a Windows build of the program under Wine with drive P: on the data
# root beside the program's bin/ folder, the rule by which the Linux build
# finds its data, so that a copy of the program without data runs without it.
# Usage: wine_launcher.sh <root>/bin/lumarind.exe   (WINEPREFIX set by the caller)
set -euo pipefail
program=$1
root=$(cd "$(dirname "$program")/.." && pwd)
ln -sfn "$root/share/lumarind" "$WINEPREFIX/dosdevices/p:"
# Every run starts with a wineserver of its own: a server left from the last
# run would hand on its cursor position and button state.
wineserver -k 2>/dev/null || true
wineserver -w
exec wine "$@"
