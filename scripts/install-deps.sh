#!/usr/bin/env bash
# Installs the Debian packages that Lumarind needs and that are missing.
# Usage: scripts/install-deps.sh [run|test|win32|bench|format|package]...   (default: run)
set -euo pipefail

run_packages=(cmake ninja-build g++ pkg-config libx11-dev libgl-dev libgl1-mesa-dri libstb-dev
              fonts-dejavu-core xvfb xauth x11-utils libxtst-dev)
test_packages=(libgtest-dev googletest libgmock-dev libbenchmark-dev libxtst-dev libxdamage-dev xdotool
               fonts-urw-base35 clang libclang-rt-14-dev fonts-liberation)
win32_packages=(g++-mingw-w64-x86-64-posix wine wine64 nsis unzip binutils-mingw-w64-x86-64 imagemagick)
bench_packages=(linux-perf)        # the frame benchmark's profiled launches
format_packages=(clang-format-14)  # scripts/format.sh and scripts/check-format.sh
# Building the Debian package (the run set holds most of its Build-Depends),
# checking it and its installed desktop files.
package_packages=(build-essential debhelper dpkg-dev pkgconf libopengl-dev lintian desktop-file-utils appstream)

wanted=()
for what in "${@:-run}"; do
  case "$what" in
    run) wanted+=("${run_packages[@]}") ;;
    test) wanted+=("${run_packages[@]}" "${test_packages[@]}") ;;
    win32) wanted+=("${win32_packages[@]}") ;;
    bench) wanted+=("${run_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
    format) wanted+=("${format_packages[@]}") ;;
    package) wanted+=("${run_packages[@]}" "${package_packages[@]}") ;;
    *) echo "install-deps: unknown set '$what' (run, test, win32, bench, format, package)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: this system has no apt-get; please install these Debian packages or their equivalents:" >&2
  echo "  ${missing[*]}" >&2
  exit 1
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
