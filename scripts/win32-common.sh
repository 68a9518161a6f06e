# shellcheck shell=bash disable=SC2034 # sets variables for the scripts that source it
# What scripts/win32.sh and scripts/win32-package-test.sh share: the presets
# and build folders, Wine's settings and its prefixes, and the runs of the
# end-to-end tests under Wine. Sourced, not run; the caller has set -euo
# pipefail, is in the source root and passes its own arguments:
#   win32_setup [ci]   sets win_preset, linux_preset, win_dir, host_dir, jobs
#                      (LUMARIND_WIN32_BUILD_DIR, LUMARIND_HOST_BUILD_DIR: build
#                      folders other than the presets' own, build/<preset>)

win32_setup() {
  root=$PWD
  win_preset=win32
  linux_preset=release
  if [ "${1:-}" = ci ]; then
    win_preset=ci-win32
    linux_preset=ci-release
  fi
  jobs=$(nproc)
  win_dir=${LUMARIND_WIN32_BUILD_DIR:-$root/build/$win_preset}
  host_dir=${LUMARIND_HOST_BUILD_DIR:-$root/build/$linux_preset}

  # Wine: quiet, no Mono or Gecko installers, no desktop menu entries.
  export WINEARCH=win64
  # Wine's own errors about modules and about its setup (winediag: a process
  # without a display driver says so) stay in the programs' standard error.
  export WINEDEBUG=-all,err+module,err+winediag
  export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
  # The 1080 by 768 that the program asks for is the outer size; Wine's own
  # frame (4-pixel borders, a 19-pixel caption) leaves this client area. The
  # launcher gives each run a fresh wineserver, waits until Wine can make a
  # window (the build's probe, tests/win32/wine_ready.cpp) and sets drive P:
  # as LUMARIND_WINE_DRIVE_P says (see there).
  export LUMARIND_E2E_LAUNCHER=$root/tests/win32/wine_launcher.sh
  export LUMARIND_WINE_PROBE=$win_dir/tests/wine_ready.exe
  # The start's deadline for the window holds the launcher's wait for Wine.
  export LUMARIND_E2E_TIMEOUT=150000
  export LUMARIND_E2E_CLIENT_SIZE=1072x741 LP_PERF=no_rast_linear
  status=0
}

fail() {
  echo "win32: FAILED: $*" >&2
  status=1
}

# A prefix made once and never run in; every fresh prefix is a copy of it
# (about 1 s, against some 15 s for a new one). What Wine prints while it
# makes one goes to a log; a failed try shows the log's end, the memory and
# the disk, and is made once more from nothing.
wine_template() {
  template=$win_dir/wine-template
  [ -f "$template/.lumarind-prefix-ready-2" ] && return
  echo "== Wine prefix $template"
  local log=$win_dir/wine-template.log try
  for try in 1 2; do
    if make_wine_template >"$log" 2>&1; then
      touch "$template/.lumarind-prefix-ready-2"
      return
    fi
    echo "win32: making the Wine prefix failed (try $try of 2); the end of $log:"
    tail -n 40 "$log"
    wine_machine_state "$win_dir"
    WINEPREFIX=$template wineserver -k 2>/dev/null || true
  done
  echo "win32: FAILED: no Wine prefix could be made (see above)" >&2
  exit 1
}

# Each step says which one failed: set -e does not hold in a function that
# an if tests. A step that hangs ends after 5 minutes.
make_wine_template() {
  rm -rf "$template"
  wine_step wineboot --init || return
  # No window manager runs on the test servers: windows are unmanaged, or
  # DestroyWindow waits about 2 s for one to answer.
  wine_step wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f || return
  # A program that crashes ends at once, as a test wants, instead of waiting
  # for Wine's debugger to start and print a backtrace.
  for key in 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
             'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug'; do
    WINEPREFIX=$template wine reg delete "$key" /v Debugger /f || true
  done
  wine_step wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f || return
  wine_step wineserver -w
}

wine_step() {
  local status=0
  WINEPREFIX=$template timeout --kill-after=10 300 "$@" || status=$?
  [ "$status" -eq 0 ] || echo "win32: '$*' ended with status $status$( [ "$status" -eq 124 ] && echo ' (after 5 minutes)')"
  return "$status"
}

# What a failed step may have run short of.
wine_machine_state() {
  echo "win32: $(nproc) processors; memory (MiB) and the disk of $1:"
  free -m
  df -h "$1"
  dmesg 2>/dev/null | grep -iE 'out of memory|oom-kill|killed process' | tail -n 5 || true
}

fresh_prefix() {
  wine_template
  rm -rf "$1"
  if ! cp -a "$template" "$1"; then
    wine_machine_state "$(dirname "$1")"
    echo "win32: FAILED: the Wine prefix could not be copied to $1" >&2
    exit 1
  fi
  rm -f "$1/dosdevices/p:"
}

# The end-to-end tests, built for this machine, that drive the Windows program.
build_host_e2e() {
  echo "== $linux_preset in $host_dir (the end-to-end tests, built for this machine)"
  cmake --preset "$linux_preset" -B "$host_dir" >/dev/null
  cmake --build "$host_dir" -j "$jobs" --target e2e_test e2e_command_line_test e2e_light_test lumarind-capture
  e2e=$host_dir/tests/e2e_test
  capture=$host_dir/bin/lumarind-capture
}

# The program's own end-to-end suites against one program ($1), one test at
# a time: the runs share the prefix and so its wineserver. $2: more suites,
# as "|Suite|Other".
e2e_suites() {
  LUMARIND_E2E_PROGRAM=$1 ctest --test-dir "$host_dir" -R "^(ProgramRun|PatternRoad|LumarindRun${2:-})\\." \
    --output-on-failure || fail "end-to-end tests against $1"
  wineserver -k 2>/dev/null || true
}

# The light output's end-to-end tests against one program ($1), each in a
# network namespace of its own that holds its X server, Wine's server, olad
# and tshark (the launcher starts a fresh wineserver inside it). Under Wine
# run every test and every fault, each output at least once, Winsock's own
# cases (a name whose first address refuses, an IPv6 group) and a sculpture
# file's two universes; the cases that differ from these only in code that
# does not change with the platform (the packets, the stream rules: the
# sequence's wrap, Sine and the restart over multicast and Art-Net, the
# emptied pattern list) run on Linux alone.
light_e2e_filter='^LightOutput/LightOutputs\.(NothingBeforeAPattern[^/]*|(Sine|Restart)[^/]*/SacnUnicast)|^LightFault/|^LightAddresses\.|^LightIpv6Group\.|^SculptureLights\.TheStripOf300'
e2e_light_suites() {
  LUMARIND_E2E_PROGRAM=$1 ctest --test-dir "$host_dir" -R "$light_e2e_filter" --output-on-failure ||
    fail "the light output's end-to-end tests against $1"
  wineserver -k 2>/dev/null || true
}

# One end-to-end test filter ($2) against one program ($1); $3 says what failed.
e2e_one() {
  LUMARIND_E2E_PROGRAM=$1 "$e2e" --gtest_filter="$2" >"$WINEPREFIX/e2e.log" 2>&1 ||
    { cat "$WINEPREFIX/e2e.log"; fail "$3"; }
  wineserver -k 2>/dev/null || true
}

# Runs a Windows command line as it stands (the quiet uninstall string holds
# a folder with blanks after its _?=, which wine's own quoting would hide),
# through a batch file; its exit code is the command's.
run_command_line() {
  printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "$1" >"$WINEPREFIX/drive_c/lumarind-run.bat"
  local code=0
  wine cmd /c 'C:\lumarind-run.bat' || code=$?
  rm -f "$WINEPREFIX/drive_c/lumarind-run.bat"
  return $code
}
