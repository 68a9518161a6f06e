#!/usr/bin/env bash
# Starts a Windows build of the program under Wine, in the prefix that the
# caller set (WINEPREFIX), with a wineserver of its own.
# Usage: wine_launcher.sh [--console <console_host.exe>] <root>/bin/lumarind.exe
#   --console: the program runs on a real console of its own (see
#   tests/win32/console_host.cpp), whose lines come out on standard output
# Drive P: is, by LUMARIND_WINE_DRIVE_P:
#   unset   the data root beside the program's bin/ folder (a user who mapped P:
#           to the program's data)
#   none    not there at all (most Windows machines)
#   <dir>   that folder
set -euo pipefail
host=()
if [ "${1:-}" = --console ]; then
  host=("$2")
  shift 2
fi
program=$1
drive=$WINEPREFIX/dosdevices/p:
case ${LUMARIND_WINE_DRIVE_P-} in
  '') ln -sfn "$(cd "$(dirname "$program")/.." && pwd)/share/lumarind" "$drive" ;;
  none) rm -f "$drive" ;;
  *) ln -sfn "$LUMARIND_WINE_DRIVE_P" "$drive" ;;
esac
# Every run starts with a wineserver of its own: a server left from the last
# run would hand on its cursor position and button state.
wineserver -k 2>/dev/null || true
wineserver -w
exec wine "${host[@]}" "$@"
