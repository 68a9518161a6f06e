#!/usr/bin/env bash
# Cross-builds lumarind.exe with mingw-w64 and its two packages (the zip and
# the installer), checks the program's image, runs the backend's own tests
# under Wine, and then the end-to-end tests of tests/e2e against the build's
# program, each test on a private X server:
#   1. with drive P: on its data root, its standard streams pipes; and the
#      command line's table of bad inputs; and the light output's tests against
#      OLA and tshark in network namespaces;
#   2. on a real console of its own, as when it is started from a terminal or
#      from its Start menu entry: the console line appears, the program goes on.
# Then the package acceptance, scripts/win32-package-test.sh, as a user meets
# the zip and the installer.
# Usage: scripts/win32.sh [ci] [gtest options]
#   ci: warnings are errors (presets ci-win32 and ci-release)
#   gtest options: run only the end-to-end tests against the build's program,
#   with those options
#   LUMARIND_WIN32_BUILD_DIR, LUMARIND_HOST_BUILD_DIR: build folders other
#   than the presets' own (build/<preset>)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/win32-common.sh
source scripts/win32-common.sh
ci=()
if [ "${1:-}" = ci ]; then
  ci=(ci)
  shift
fi
win32_setup "${ci[@]}"
scripts/install-deps.sh test win32

echo "== $win_preset in $win_dir"
cmake --preset "$win_preset" -B "$win_dir" >/dev/null
cmake --build "$win_dir" -j "$jobs"
cmake --build "$win_dir" -j "$jobs" --target win32_packages
exe=$win_dir/bin/lumarind.exe
[ -f "$exe" ] || { echo "win32: $exe was not built" >&2; exit 1; }
imports=$(x86_64-w64-mingw32-objdump -p "$exe")
# Linked statically, the program needs only DLLs that every Windows has.
system_dlls=' kernel32.dll msvcrt.dll user32.dll gdi32.dll opengl32.dll winmm.dll ws2_32.dll bcrypt.dll shell32.dll '
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$imports" | tr 'A-Z' 'a-z')
for dll in $dlls; do
  [[ $system_dlls == *" $dll "* ]] || { echo "win32: lumarind.exe imports $dll, not a system DLL" >&2; exit 1; }
done
echo "win32: lumarind.exe imports only system DLLs:" $dlls
# The light output sends through Winsock 2.
grep -qi 'DLL Name: ws2_32.dll' <<<"$imports" || { echo "win32: lumarind.exe does not import ws2_32.dll" >&2; exit 1; }
# Sleep paces at 1 ms only when the program asks winmm for it.
for call in timeBeginPeriod timeEndPeriod; do
  grep -q "$call" <<<"$imports" || { echo "win32: lumarind.exe does not import $call" >&2; exit 1; }
done
# Wine has no GetConsoleSelectionInfo: an import of it ends the program at its
# first console line. It is looked up when needed.
! grep -q GetConsoleSelectionInfo <<<"$imports" ||
  { echo "win32: lumarind.exe imports GetConsoleSelectionInfo" >&2; exit 1; }

# The build's own prefix, kept between runs.
export WINEPREFIX=$win_dir/wine-prefix
[ -f "$WINEPREFIX/.lumarind-prefix-ready-2" ] || fresh_prefix "$WINEPREFIX"
# P:\data\Gotham-Light.otf is the build's share/lumarind/data/Gotham-Light.otf.
ln -sfn "$win_dir/share/lumarind" "$WINEPREFIX/dosdevices/p:"

if [ $# -eq 0 ]; then
  echo "== Win32 backend tests under Wine"
  # The backend's own tests, on an X server of their own: the toolchain file
  # makes wine the tests' launcher. Its socket tests send to 127.0.0.1 only
  # in a network namespace of their own, with a wineserver started there (it
  # makes the sockets); where none can be made they say so and are skipped.
  private_network=()
  if unshare -n true 2>/dev/null && command -v ip >/dev/null; then
    wineserver -k 2>/dev/null || true
    private_network=(unshare -n sh -c 'ip link set lo up && LUMARIND_TEST_PRIVATE_NETWORK=1 exec "$@"' private-network)
  else
    echo "win32: no network namespace can be made here; the Winsock tests are skipped"
  fi
  "${private_network[@]}" xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX -nolisten tcp" \
    ctest --test-dir "$win_dir" --output-on-failure || fail "the Win32 backend tests"
  wineserver -k 2>/dev/null || true
fi

build_host_e2e

if [ $# -gt 0 ]; then
  LUMARIND_E2E_PROGRAM=$exe "$e2e" "$@" || status=$?
  wineserver -k 2>/dev/null || true
  exit $status
fi

echo "== 1. end-to-end tests against the build's lumarind.exe, drive P: on its data root, and its command line"
e2e_suites "$exe" '|CommandLineRun|SculptureFileRun|PanelRun'

echo "== 1b. the light output of the build's lumarind.exe against OLA and tshark"
e2e_light_suites "$exe"

echo "== 2. the build's lumarind.exe on a real console: Escape prints its line, the program goes on"
LUMARIND_E2E_LAUNCHER="$LUMARIND_E2E_LAUNCHER --console $win_dir/tests/console_host.exe" \
  e2e_one "$exe" 'ProgramRun.EscapePrintsTheUnrecognisedCharacterLine' "the console line on a real console"

[ $status -eq 0 ] || exit $status
bash scripts/win32-package-test.sh "${ci[@]}"
