#!/usr/bin/env bash
# Cross-builds lumarind.exe with mingw-w64, prepares a Wine prefix in its build
# folder (drive P: is the build's data root), runs the backend's own tests
# under Wine, and then the end-to-end tests of tests/e2e against
# `wine lumarind.exe`, each on a private X server.
# Usage: scripts/win32.sh [ci] [gtest options]
#   ci: warnings are errors (presets ci-win32 and ci-release)
#   LUMARIND_WIN32_BUILD_DIR, LUMARIND_HOST_BUILD_DIR: build folders other
#   than the presets' own (build/<preset>)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

win_preset=win32
linux_preset=release
if [ "${1:-}" = ci ]; then
  win_preset=ci-win32
  linux_preset=ci-release
  shift
fi
scripts/install-deps.sh test win32
jobs=$(nproc)

win_dir=${LUMARIND_WIN32_BUILD_DIR:-$root/build/$win_preset}
host_dir=${LUMARIND_HOST_BUILD_DIR:-$root/build/$linux_preset}

echo "== $win_preset in $win_dir"
cmake --preset "$win_preset" -B "$win_dir" >/dev/null
cmake --build "$win_dir" -j "$jobs"
exe=$win_dir/bin/lumarind.exe
[ -f "$exe" ] || { echo "win32: $exe was not built" >&2; exit 1; }

# Wine: quiet, no Mono or Gecko installers, no desktop menu entries.
export WINEPREFIX=$win_dir/wine-prefix
export WINEARCH=win64
export WINEDEBUG=-all,err+module
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
ready=$WINEPREFIX/.lumarind-prefix-ready
if [ ! -f "$ready" ]; then
  echo "== Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  # No window manager runs on the test servers: windows are unmanaged, or
  # DestroyWindow waits about 2 s for one to answer.
  wineboot --init >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
  wineserver -w
  touch "$ready"
fi
# P:\data\Gotham-Light.otf is the build's share/lumarind/data/Gotham-Light.otf.
ln -sfn "$win_dir/share/lumarind" "$WINEPREFIX/dosdevices/p:"

echo "== Win32 backend tests under Wine"
# The backend's own tests, on an X server of their own: the toolchain file
# makes wine the tests' launcher.
xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX -nolisten tcp" \
  ctest --test-dir "$win_dir" --output-on-failure
wineserver -k 2>/dev/null || true

echo "== $linux_preset in $host_dir (the end-to-end tests, built for this machine)"
cmake --preset "$linux_preset" -B "$host_dir" >/dev/null
cmake --build "$host_dir" -j "$jobs" --target e2e_test
e2e=$host_dir/tests/e2e_test

echo "== end-to-end tests against wine lumarind.exe"
# The 1080 by 768 that the program asks for is the outer size; Wine's own
# frame (4-pixel borders, a 19-pixel caption) leaves this client area.
# The launcher points drive P: at the data beside each program it starts
# and gives each a fresh wineserver.
export LUMARIND_E2E_LAUNCHER=$root/tests/win32/wine_launcher.sh LUMARIND_E2E_PROGRAM=$exe
export LUMARIND_E2E_CLIENT_SIZE=1072x741 LP_PERF=no_rast_linear
status=0
if [ $# -gt 0 ]; then
  "$e2e" "$@" || status=$?
else
  # The program's own end-to-end suites, one at a time: the runs share the
  # prefix and so its wineserver.
  ctest --test-dir "$host_dir" -R '^(ProgramRun|PatternRoad|LumarindRun)\.' --output-on-failure || status=$?
fi
wineserver -k 2>/dev/null || true
exit $status
