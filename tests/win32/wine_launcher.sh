#!/usr/bin/env bash
# Starts a Windows build of the program under Wine, in the prefix that the
# caller set (WINEPREFIX), with a wineserver of its own, once Wine is ready
# for its window.
# Usage: wine_launcher.sh [--console <console_host.exe>] <root>/bin/lumarind.exe
#   --console: the program runs on a real console of its own (see
#   tests/win32/console_host.cpp), whose lines come out on standard output
# LUMARIND_WINE_PROBE, when set, is tests/win32/wine_ready.exe of the build:
# it is run until a fresh process of it can make a window, for at most 60 s,
# before the program starts. Under a loaded machine Wine's desktop process has
# taken up to 8 s to come up, and a process whose first window comes before
# it gets no display driver for its life (the program would stop with "cannot
# create the window"). Each try that fails is kept in $WINEPREFIX/wine-ready.log;
# when none succeeds, the first and the last go to standard error and the
# launcher ends with 1, before the program is started.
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
# run would hand on its cursor position and button state. It stays 30 s after
# its last process has gone (3 s by default), so that the desktop process that
# the probe brought up is there for the program too.
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p30
if [ -n "${LUMARIND_WINE_PROBE-}" ]; then
  log=$WINEPREFIX/wine-ready.log
  : >"$log"
  start=$SECONDS
  tries=0
  until wine "$LUMARIND_WINE_PROBE" >"$log.try" 2>&1; do
    code=$?
    tries=$((tries + 1))
    { echo "wine_launcher.sh: try $tries: no window (exit $code)"; cat "$log.try"; } >>"$log"
    if [ $((SECONDS - start)) -ge 60 ]; then
      echo "wine_launcher.sh: Wine could make no window within 60 s; the first and the last try:" >&2
      sed -n '1,/^wine_launcher.sh: try 2:/p' "$log" | grep -v '^wine_launcher.sh: try 2:' >&2
      { echo "wine_launcher.sh: try $tries: no window (exit $code)"; cat "$log.try"; } >&2
      exit 1
    fi
    sleep 0.5
  done
fi
exec wine "${host[@]}" "$@"
