#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds Lumarind
# in the release preset, the sanitizer preset and with clang and runs the whole
# test suite in each, builds and briefly runs the fuzz targets of the font
# check and of the sculpture file,
# cross-builds the Win32 program and runs its tests, the shared end-to-end tests
# and its zip and installer under Wine, cross-builds the arm64 package
# (a Raspberry Pi's) and runs the suite cross-built for arm64 under qemu,
# builds, installs, tests and purges the Debian package, and runs the README's commands and the package in fresh
# Debian roots (scripts/clean-room.sh; beside everything else where there are
# eight processors or more, else last). Warnings are errors throughout.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test win32 package format arm64
# Each stage's header says when it began, so that a slow run shows where.
stage() { echo "== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }
# One layout for every source: the check lists the files that drift from
# .clang-format (scripts/format.sh rewrites them).
stage "format"
bash scripts/check-format.sh
jobs=$(nproc)
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
clean_room=("${sudo[@]}" bash scripts/clean-room.sh --jobs "$jobs")
clean_room_pid=""
clean_room_log=build/clean-room.log
stop_clean_room() {
  if [ -n "$clean_room_pid" ] && kill -0 "$clean_room_pid" 2>/dev/null; then
    # setsid made it the leader of its own process group.
    "${sudo[@]}" bash -c 'kill -TERM -- "-$1"' kill "$clean_room_pid" || true
    wait "$clean_room_pid" || true
  fi
}
trap 'rm -rf "${fuzz_corpus:-}"; stop_clean_room' EXIT
# The README's commands and the package on fresh Debian machines (roots made
# with mmdebstrap; needs the Debian archive). The check needs nothing built
# here and spends its time in apt, dpkg and qemu: with eight processors or
# more it starts at once and runs beside the builds, in a session of its own
# so that a failed run can end it, and its report comes at the end.
if [ "$jobs" -ge 8 ]; then
  mkdir -p build
  stage "clean room: started beside the rest (its lines go to $clean_room_log and follow at the end)"
  setsid -w "${clean_room[@]}" >"$clean_room_log" 2>&1 &
  clean_room_pid=$!
fi
for preset in ci-release ci-debug; do
  stage "$preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# A second compiler: clang, warnings as errors, the whole suite in release.
stage "ci-clang"
cmake --preset ci-clang >/dev/null
cmake --build --preset ci-clang -j "$jobs"
ctest --preset ci-clang -j "$jobs"
# The fuzz targets are built so that they cannot rot, and run briefly: the
# font check's on the installed fonts, the sculpture file's on the example
# files; a crash leaves its input in build/fuzz/.
stage "fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
fuzz_corpus=$(mktemp -d)
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf \
  "$fuzz_corpus"
if ! build/fuzz/bin/font_check_fuzz -max_total_time=10 -timeout=10 -dict=tools/fuzz/font.dict \
     -artifact_prefix=build/fuzz/ "$fuzz_corpus" >build/fuzz/fuzz.log 2>&1; then
  tail -n 40 build/fuzz/fuzz.log
  exit 1
fi
tail -n 1 build/fuzz/fuzz.log
# The sculpture file's reading, seeded with the example files.
sculpture_corpus=$fuzz_corpus/sculptures
mkdir -p "$sculpture_corpus"
cp data/sculptures/*.json "$sculpture_corpus"
if ! build/fuzz/bin/sculpture_file_fuzz -max_total_time=10 -timeout=10 -dict=tools/fuzz/sculpture.dict \
     -artifact_prefix=build/fuzz/ "$sculpture_corpus" >build/fuzz/sculpture-fuzz.log 2>&1; then
  tail -n 40 build/fuzz/sculpture-fuzz.log
  exit 1
fi
tail -n 1 build/fuzz/sculpture-fuzz.log
stage "win32"
bash scripts/win32.sh ci
# The Raspberry Pi's package, cross-built and checked as the amd64 one is; the
# suite cross-built for arm64, run under qemu (host Xvfb, arm64 Mesa). Under
# the emulator llvmpipe's frames are slow: with fewer than four processors the
# tests that draw with GL in a test binary are left out (the end-to-end tests
# still draw with the real program).
stage "arm64 package"
LUMARIND_JOBS=$jobs bash scripts/package-deb.sh --arch arm64
stage "ci-aarch64 (under qemu)"
cmake --preset ci-aarch64 >/dev/null
cmake --build --preset ci-aarch64 -j "$jobs"
arm64_filter=()
if [ "$jobs" -lt 4 ]; then
  arm64_filter=(-LE gl)
  echo "ci-aarch64: $jobs processors: the GL tests (label gl) are left out under qemu"
fi
ctest --preset ci-aarch64 -j "$jobs" "${arm64_filter[@]}"
stage "Debian package: built, installed, tested, purged"
bash scripts/package-test.sh
if [ -n "$clean_room_pid" ]; then
  stage "clean room (run beside the rest; its lines from $clean_room_log)"
  clean_room_status=0
  wait "$clean_room_pid" || clean_room_status=$?
  clean_room_pid=""
  cat "$clean_room_log"
  [ "$clean_room_status" -eq 0 ] || exit "$clean_room_status"
else
  "${clean_room[@]}"
fi
