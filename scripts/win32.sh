#!/usr/bin/env bash
# Cross-builds lumarind.exe with mingw-w64 and its two packages (the zip and
# the installer), runs the backend's own tests under Wine, and then the
# end-to-end tests of tests/e2e against the program as a Windows user meets it,
# each test on a private X server:
#   1. the build's program, with drive P: on its data root;
#   2. the zip, unpacked into a fresh prefix without drive P:; there also a
#      drive P: whose font is refused (the data root serves) and a drive P:
#      whose font serves beside a refused data root (P: is never passed over);
#   3. the installer, run silently into a fresh prefix for every user: the
#      installed program, then the uninstaller from its uninstall key, after
#      which no file, folder, shortcut or key of it is left; then the same
#      install and removal for the current user only.
# Usage: scripts/win32.sh [ci] [gtest options]
#   ci: warnings are errors (presets ci-win32 and ci-release)
#   gtest options: run only the end-to-end tests against the build's program,
#   with those options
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
cmake --build "$win_dir" -j "$jobs" --target win32_packages
exe=$win_dir/bin/lumarind.exe
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win_dir/CMakeCache.txt")
zip=$win_dir/packages/lumarind-$version-win64.zip
installer=$win_dir/packages/lumarind-$version-win64-setup.exe
for built in "$exe" "$zip" "$installer"; do
  [ -f "$built" ] || { echo "win32: $built was not built" >&2; exit 1; }
done
# Sleep paces at 1 ms only when the program asks winmm for it.
imports=$(x86_64-w64-mingw32-objdump -p "$exe")
for call in timeBeginPeriod timeEndPeriod; do
  grep -q "$call" <<<"$imports" || { echo "win32: lumarind.exe does not import $call" >&2; exit 1; }
done

# Wine: quiet, no Mono or Gecko installers, no desktop menu entries.
export WINEARCH=win64
export WINEDEBUG=-all,err+module
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
# A prefix made once and never run in; every fresh prefix is a copy of it
# (about 1 s, against some 15 s for a new one).
template=$win_dir/wine-template
if [ ! -f "$template/.lumarind-prefix-ready-2" ]; then
  echo "== Wine prefix $template"
  rm -rf "$template"
  # No window manager runs on the test servers: windows are unmanaged, or
  # DestroyWindow waits about 2 s for one to answer.
  WINEPREFIX=$template wineboot --init >/dev/null 2>&1
  WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
  # A program that crashes ends at once, as a test wants, instead of waiting
  # for Wine's debugger to start and print a backtrace.
  for key in 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
             'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug'; do
    WINEPREFIX=$template wine reg delete "$key" /v Debugger /f >/dev/null 2>&1 || true
  done
  WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
  WINEPREFIX=$template wineserver -w
  touch "$template/.lumarind-prefix-ready-2"
fi
fresh_prefix() {
  rm -rf "$1"
  cp -a "$template" "$1"
  rm -f "$1/dosdevices/p:"
}

# The build's own prefix, kept between runs.
export WINEPREFIX=$win_dir/wine-prefix
[ -f "$WINEPREFIX/.lumarind-prefix-ready-2" ] || fresh_prefix "$WINEPREFIX"
# P:\data\Gotham-Light.otf is the build's share/lumarind/data/Gotham-Light.otf.
ln -sfn "$win_dir/share/lumarind" "$WINEPREFIX/dosdevices/p:"

if [ $# -eq 0 ]; then
  echo "== Win32 backend tests under Wine"
  # The backend's own tests, on an X server of their own: the toolchain file
  # makes wine the tests' launcher.
  xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX -nolisten tcp" \
    ctest --test-dir "$win_dir" --output-on-failure
  wineserver -k 2>/dev/null || true
fi

echo "== $linux_preset in $host_dir (the end-to-end tests, built for this machine)"
cmake --preset "$linux_preset" -B "$host_dir" >/dev/null
cmake --build "$host_dir" -j "$jobs" --target e2e_test lumarind-capture
e2e=$host_dir/tests/e2e_test
capture=$host_dir/bin/lumarind-capture

# The 1080 by 768 that the program asks for is the outer size; Wine's own
# frame (4-pixel borders, a 19-pixel caption) leaves this client area. The
# launcher gives each run a fresh wineserver and sets drive P: as
# LUMARIND_WINE_DRIVE_P says (see there).
export LUMARIND_E2E_LAUNCHER=$root/tests/win32/wine_launcher.sh
export LUMARIND_E2E_CLIENT_SIZE=1072x741 LP_PERF=no_rast_linear
status=0
fail() {
  echo "win32: FAILED: $*" >&2
  status=1
}
# The program's own end-to-end suites against one program, one test at a
# time: the runs share the prefix and so its wineserver.
e2e_suites() {
  LUMARIND_E2E_PROGRAM=$1 ctest --test-dir "$host_dir" -R '^(ProgramRun|PatternRoad|LumarindRun)\.' \
    --output-on-failure || fail "end-to-end tests against $1"
  wineserver -k 2>/dev/null || true
}
# One end-to-end test ($2) against one program ($1); $3 says what failed.
e2e_one() {
  LUMARIND_E2E_PROGRAM=$1 "$e2e" --gtest_filter="$2" >"$WINEPREFIX/e2e.log" 2>&1 ||
    { cat "$WINEPREFIX/e2e.log"; fail "$3"; }
  wineserver -k 2>/dev/null || true
}

if [ $# -gt 0 ]; then
  LUMARIND_E2E_PROGRAM=$exe "$e2e" "$@" || status=$?
  wineserver -k 2>/dev/null || true
  exit $status
fi

echo "== 1. end-to-end tests against the build's lumarind.exe, drive P: on its data root"
e2e_suites "$exe"

echo "== 2. the zip, unpacked into a fresh prefix without drive P:"
export WINEPREFIX=$win_dir/wine-zip
fresh_prefix "$WINEPREFIX"
unpacked=$WINEPREFIX/drive_c/users/Public/lumarind-$version-win64
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
for file in bin/lumarind.exe share/lumarind/data/Gotham-Light.otf share/lumarind/data/Gotham-Light.otf.LICENSE.txt \
  LICENSE.txt README.txt; do
  [ -f "$unpacked/$file" ] || fail "the zip holds no $file"
done
LUMARIND_WINE_DRIVE_P=none e2e_suites "$unpacked/bin/lumarind.exe"
# Drive P: with a refused font (the first 2000 bytes of the default font):
# the window, the cube and the status lines' text, nothing on standard error.
refused=$WINEPREFIX/refused-font
mkdir -p "$refused/data"
head -c 2000 "$unpacked/share/lumarind/data/Gotham-Light.otf" >"$refused/data/Gotham-Light.otf"
echo "-- drive P: with a refused font: the data root beside the program serves"
LUMARIND_WINE_DRIVE_P=$refused e2e_one "$unpacked/bin/lumarind.exe" \
  ProgramRun.OpensItsWindowAndDrawsTheCubeAndTheStatusLines "a refused font on P: is passed over"
# Drive P: with another font that serves (Nimbus Sans) beside the data root's
# DejaVu Sans: the camera line of the status text must be drawn exactly as by
# a copy whose data root holds Nimbus Sans, and not as by the zip's own.
other=$WINEPREFIX/other-font
mkdir -p "$other/data"
cp /usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf "$other/data/Gotham-Light.otf"
other_copy=$WINEPREFIX/drive_c/users/Public/other-copy
mkdir -p "$other_copy/share/lumarind"
cp -r "$unpacked/bin" "$other_copy/"
cp -r "$other/data" "$other_copy/share/lumarind/"
# The camera line (x 230 to 530 of the top 45 rows, clear of the frame-time
# line below it) of program $1 into $2.png.
camera_line() {
  "$capture" --launcher "$LUMARIND_E2E_LAUNCHER" --program "$1" wait 300 shot "$2-window.png" >/dev/null 2>&1 &&
    convert "$2-window.png" -crop 300x45+230+0 +repage "$2.png" || fail "no screenshot of $1"
  wineserver -k 2>/dev/null || true
}
same_pixels() { compare -metric AE "$1" "$2" null: 2>/dev/null; }
echo "-- drive P: with a font that serves, beside the data root's: P:'s font is used"
LUMARIND_WINE_DRIVE_P=$other camera_line "$unpacked/bin/lumarind.exe" "$WINEPREFIX/p-other"
LUMARIND_WINE_DRIVE_P=none camera_line "$other_copy/bin/lumarind.exe" "$WINEPREFIX/root-other"
LUMARIND_WINE_DRIVE_P=none camera_line "$unpacked/bin/lumarind.exe" "$WINEPREFIX/root-default"
same_pixels "$WINEPREFIX/p-other.png" "$WINEPREFIX/root-other.png" || fail "P:'s font is not the one drawn"
! same_pixels "$WINEPREFIX/root-other.png" "$WINEPREFIX/root-default.png" || fail "the two fonts draw alike"
[ $status -eq 0 ] && rm -rf "$WINEPREFIX"

echo "== 3. the installer, silently into a fresh prefix"
export WINEPREFIX=$win_dir/wine-installer
fresh_prefix "$WINEPREFIX"
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumarind'
# The values of the uninstall key under root $1 (empty when there is none),
# and the value of one entry of them.
uninstall_values() {
  local values
  if values=$(wine reg query "$1\\$uninstall_key" 2>/dev/null); then tr -d '\r' <<<"$values"; fi
}
value_of() { sed -n "s/^ *$2 *REG_[A-Z_]* *//p" <<<"$1"; }
# Everything in the prefix's drive C: but the temporary folders, and the
# registry's software keys as Wine keeps them on disk (whole while no
# wineserver runs), without their times of change and without Wine's own
# (its settings, and the network cards that it finds anew at each start).
# Left out too: the per-user programs folder (%LOCALAPPDATA%\Programs) and the
# per-user Uninstall key, the system's own places, which the first per-user
# install makes and which then stay.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -path '*/Temp' -prune -o -print | grep -v '/AppData/Local/Programs$' | sort)
  awk '/^\[/ {
         sub(/ [0-9]+$/, "")
         keep = index($0, "[Software\\\\") == 1 && index($0, "[Software\\\\Wine") != 1 &&
                index($0, "NetworkCards") == 0 && $0 != "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall]"
       }
       keep && !/^#time=/ && !/^$/' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg"
}
# Installs with the options given, checks the files, the shortcut and the
# uninstall key, runs the end-to-end tests when asked, then uninstalls by the
# key's quiet uninstall command and checks that everything is gone.
install_and_remove() {
  local mode=$1 hive=$2 folder=$3 menu=$4 tests=$5
  snapshot >"$WINEPREFIX/before-$mode.txt"
  wine "$installer" /S "/$mode" || fail "the installer (/S /$mode) exited with $?"
  wineserver -w
  local installed=$WINEPREFIX/drive_c/$folder
  for file in bin/lumarind.exe share/lumarind/data/Gotham-Light.otf \
    share/lumarind/data/Gotham-Light.otf.LICENSE.txt LICENSE.txt README.txt Uninstall.exe; do
    [ -f "$installed/$file" ] || fail "/$mode: no $folder/$file"
  done
  [ -f "$WINEPREFIX/drive_c/$menu/Lumarind.lnk" ] || fail "/$mode: no Start menu entry in $menu"
  local values
  values=$(uninstall_values "$hive")
  [ "$(value_of "$values" DisplayName)" = Lumarind ] || fail "/$mode: DisplayName"
  [ "$(value_of "$values" DisplayVersion)" = "$version" ] || fail "/$mode: DisplayVersion"
  [ "$(value_of "$values" Publisher)" = "The Lumarind developers" ] || fail "/$mode: Publisher"
  [ "$(value_of "$values" DisplayIcon)" = "$(value_of "$values" InstallLocation)\bin\lumarind.exe,0" ] ||
    fail "/$mode: DisplayIcon"
  [ -n "$(value_of "$values" UninstallString)" ] || fail "/$mode: no UninstallString"
  [ ! -e "$WINEPREFIX/dosdevices/p:" ] || fail "/$mode: the installer mapped a drive P:"
  if [ "$tests" = tests ]; then
    LUMARIND_WINE_DRIVE_P=none e2e_suites "$installed/bin/lumarind.exe"
  fi

  # '"C:\...\Uninstall.exe" /AllUsers /S': the program and its options. The
  # uninstaller runs from a copy of itself in the temporary folder and returns
  # at once; wineserver -w waits for that copy to end.
  local quiet
  quiet=$(value_of "$values" QuietUninstallString)
  local uninstaller=${quiet#\"}
  uninstaller=${uninstaller%%\"*}
  local options=${quiet##*\" }
  [ -n "$uninstaller" ] && [ "$options" != "$quiet" ] || fail "/$mode: QuietUninstallString '$quiet'"
  # shellcheck disable=SC2086 # the options are words
  wine "$uninstaller" $options || fail "/$mode: the uninstaller exited with $?"
  wineserver -w
  [ ! -e "$installed" ] || fail "/$mode: $folder is still there: $(find "$installed")"
  [ -z "$(uninstall_values "$hive")" ] || fail "/$mode: the uninstall key is still there"
  snapshot >"$WINEPREFIX/after-$mode.txt"
  diff "$WINEPREFIX/before-$mode.txt" "$WINEPREFIX/after-$mode.txt" >"$WINEPREFIX/left-$mode.txt" ||
    { cat "$WINEPREFIX/left-$mode.txt"; fail "/$mode: the prefix differs after the removal"; }
}
echo "-- for every user (/AllUsers, the default for an administrator)"
install_and_remove AllUsers HKLM "Program Files/Lumarind" "ProgramData/Microsoft/Windows/Start Menu/Programs" tests
echo "-- for the current user only (/CurrentUser)"
install_and_remove CurrentUser HKCU "users/$(id -un)/AppData/Local/Programs/Lumarind" \
  "users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs" no-tests
wineserver -k 2>/dev/null || true
[ $status -eq 0 ] && rm -rf "$WINEPREFIX"
exit $status
