#!/usr/bin/env bash
# The Windows packages as a user meets them: the end-to-end tests of tests/e2e
# against the program from the zip and from the installer, each test on a
# private X server, in fresh Wine prefixes without drive P:
#   1. the zip, unpacked into a plain folder; there also a drive P: whose font
#      is refused (the data root serves) and a drive P: whose font serves
#      beside a refused data root (P: is never passed over); and unpacked into
#      folders whose names lie outside the ANSI code page, which find their
#      font all the same;
#   2. the installer, run silently into a fresh prefix for every user: the
#      installed program; the installer and the uninstaller while it runs,
#      which must fail and change nothing; then the uninstaller from its
#      uninstall key, after which no file, folder, shortcut or key of it is
#      left; then the same install and removal for the current user only.
# Builds the packages and the end-to-end tests first (scripts/win32.sh runs
# this script last, after the backend tests).
# Usage: scripts/win32-package-test.sh [ci]
#   ci: warnings are errors (presets ci-win32 and ci-release)
#   LUMARIND_WIN32_BUILD_DIR, LUMARIND_HOST_BUILD_DIR: build folders other
#   than the presets' own (build/<preset>)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/win32-common.sh
source scripts/win32-common.sh
case "${1:-}" in
  "" | ci) ;;
  *) echo "usage: scripts/win32-package-test.sh [ci]" >&2; exit 2 ;;
esac
win32_setup "${1:-}"
scripts/install-deps.sh test win32

echo "== $win_preset in $win_dir: the packages"
cmake --preset "$win_preset" -B "$win_dir" >/dev/null
cmake --build "$win_dir" -j "$jobs" --target win32_packages wine_ready
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win_dir/CMakeCache.txt")
zip=$win_dir/packages/lumarind-$version-win64.zip
installer=$win_dir/packages/lumarind-$version-win64-setup.exe
for built in "$zip" "$installer"; do
  [ -f "$built" ] || { echo "win32: $built was not built" >&2; exit 1; }
done
build_host_e2e

echo "== 1. the zip, unpacked into a fresh prefix without drive P:"
export WINEPREFIX=$win_dir/wine-zip
fresh_prefix "$WINEPREFIX"
unpacked=$WINEPREFIX/drive_c/users/Public/lumarind-$version-win64
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
examples=(share/lumarind/sculptures/{cube,strip-300,panel-16x16,pixel-map,sphere-of-rings}.json)
for file in bin/lumarind.exe share/lumarind/data/Gotham-Light.otf share/lumarind/data/Gotham-Light.otf.LICENSE.txt \
  "${examples[@]}" LICENSE.txt README.txt; do
  [ -f "$unpacked/$file" ] || fail "the zip holds no $file"
done
LUMARIND_WINE_DRIVE_P=none e2e_suites "$unpacked/bin/lumarind.exe"
# Folders whose names the ANSI code page cannot spell (Wine's is 1252 here,
# as on a Western Windows): the program's own path reads as it is, the font
# beside it serves and the status lines show their text.
for folder in 'Łódź' '東京'; do
  echo "-- the zip unpacked into $folder"
  named=$WINEPREFIX/drive_c/users/Public/$folder
  mkdir -p "$named"
  unzip -q "$zip" -d "$named"
  LUMARIND_WINE_DRIVE_P=none e2e_one "$named/bin/lumarind.exe" \
    ProgramRun.OpensItsWindowAndDrawsTheCubeAndTheStatusLines "the zip unpacked into $folder shows no text"
done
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
# line below it) of program $1 into $2.png; the run's lines in $2.log, shown
# when it fails.
camera_line() {
  "$capture" --launcher "$LUMARIND_E2E_LAUNCHER" --program "$1" --timeout "$LUMARIND_E2E_TIMEOUT" wait 300 \
    shot "$2-window.png" >"$2.log" 2>&1 &&
    /usr/bin/convert "$2-window.png" -crop 300x45+230+0 +repage "$2.png" >>"$2.log" 2>&1 ||
    { cat "$2.log"; fail "no screenshot of $1"; }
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

echo "== 2. the installer, silently into a fresh prefix"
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
# (its settings, the network cards that it finds anew at each start, and the
# system's fonts, which it lists anew when the machine's fonts change).
# Left out too: the per-user programs folder (%LOCALAPPDATA%\Programs) and the
# per-user Uninstall key, the system's own places, which the first per-user
# install makes and which then stay.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -path '*/Temp' -prune -o -print | grep -v '/AppData/Local/Programs$' | sort)
  awk '/^\[/ {
         sub(/ [0-9]+$/, "")
         keep = index($0, "[Software\\\\") == 1 && index($0, "[Software\\\\Wine") != 1 &&
                index($0, "NetworkCards") == 0 && index($0, "\\\\CurrentVersion\\\\Fonts]") == 0 &&
                $0 != "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall]"
       }
       keep && !/^#time=/ && !/^$/' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg"
}
# The launcher for the run during which the installer ($2) and the quiet
# uninstall command ($3) are tried: it starts the program, waits for its
# window, tries both, writes their exit codes into $1 (their lines into
# $1.log) and waits for the program, whose exit code it returns.
write_running_launcher() {
  cat >"$WINEPREFIX/running-launcher.sh" <<EOF
#!/usr/bin/env bash
"$LUMARIND_E2E_LAUNCHER" "\$@" &
program=\$!
for _ in \$(seq 1500); do xdotool search --name '^Lumarind\$' >/dev/null 2>&1 && break; sleep 0.1; done
{
  code=0; wine '$2' /S /AllUsers >>'$1.log' 2>&1 || code=\$?; echo "installer \$code"
  code=0; cd '$root' && source scripts/win32-common.sh && WINEPREFIX='$WINEPREFIX' run_command_line '$3' \
    >>'$1.log' 2>&1 || code=\$?; echo "uninstaller \$code"
} >'$1.part' && mv '$1.part' '$1'
wait \$program
EOF
  chmod +x "$WINEPREFIX/running-launcher.sh"
}
# While the installed program ($1) runs: the installer and the quiet
# uninstall command ($2) exit non-zero and change nothing, the uninstall
# entry included; the program runs on and exits with 0 when closed.
try_while_running() {
  local codes=$WINEPREFIX/running-codes.txt
  rm -f "$codes" "$codes.log"
  wineserver -w
  snapshot >"$WINEPREFIX/before-running.txt"
  write_running_launcher "$codes" "$(winepath -w "$installer")" "$2"
  # The tries take a few seconds under Wine; the close comes well after.
  LUMARIND_WINE_DRIVE_P=none "$capture" --launcher "$WINEPREFIX/running-launcher.sh" --program "$1" \
    --timeout "$LUMARIND_E2E_TIMEOUT" wait 20000 close >"$WINEPREFIX/running.log" 2>&1 ||
    { cat "$WINEPREFIX/running.log"; fail "the run during the tries"; }
  wineserver -k 2>/dev/null || true
  wineserver -w
  if [ ! -f "$codes" ]; then
    cat "$codes.log" 2>/dev/null || true
    fail "the installer and the uninstaller did not finish while the program ran"
    return
  fi
  local installer_code uninstaller_code
  installer_code=$(sed -n 's/^installer //p' "$codes")
  uninstaller_code=$(sed -n 's/^uninstaller //p' "$codes")
  echo "while the program ran: the installer exited with $installer_code, the uninstaller with $uninstaller_code"
  if [ "$installer_code" = 0 ] || [ "$uninstaller_code" = 0 ]; then
    cat "$codes.log"
    [ "$installer_code" != 0 ] || fail "the installer reported success while the program ran"
    [ "$uninstaller_code" != 0 ] || fail "the uninstaller reported success while the program ran"
  fi
  snapshot >"$WINEPREFIX/after-running.txt"
  diff "$WINEPREFIX/before-running.txt" "$WINEPREFIX/after-running.txt" >"$WINEPREFIX/left-running.txt" ||
    { cat "$WINEPREFIX/left-running.txt"; fail "the tries while the program ran changed the prefix"; }
}
# Installs with the options given, checks the files, the shortcut and the
# uninstall key, runs the end-to-end tests and the tries while the program
# runs when asked, then uninstalls by the key's quiet uninstall command and
# checks that everything is gone.
install_and_remove() {
  local mode=$1 hive=$2 folder=$3 menu=$4 tests=$5
  snapshot >"$WINEPREFIX/before-$mode.txt"
  wine "$installer" /S "/$mode" || fail "the installer (/S /$mode) exited with $?"
  wineserver -w
  local installed=$WINEPREFIX/drive_c/$folder
  for file in bin/lumarind.exe share/lumarind/data/Gotham-Light.otf \
    share/lumarind/data/Gotham-Light.otf.LICENSE.txt "${examples[@]}" LICENSE.txt README.txt Uninstall.exe; do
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
  # '"C:\...\Uninstall.exe" /AllUsers /S _?=C:\...': in place, so that its
  # exit code is the uninstaller's own.
  local quiet
  quiet=$(value_of "$values" QuietUninstallString)
  [[ "$quiet" == \"*\"\ /$mode\ /S\ _\?=* ]] || fail "/$mode: QuietUninstallString '$quiet'"
  if [ "$tests" = tests ]; then
    LUMARIND_WINE_DRIVE_P=none e2e_suites "$installed/bin/lumarind.exe"
    echo "-- /$mode: the installer and the uninstaller while the program runs"
    try_while_running "$installed/bin/lumarind.exe" "$quiet"
  fi

  # The uninstaller hands the removal to a copy of itself outside the folder
  # and returns; wineserver -w waits for that copy to end.
  run_command_line "$quiet" || fail "/$mode: the uninstaller exited with $?"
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
