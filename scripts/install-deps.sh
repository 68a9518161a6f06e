#!/usr/bin/env bash
# Installs the Debian packages that Lumarind needs and that are missing, and
# says which and why. Waits for another package manager to finish (a new
# desktop's unattended upgrades), up to LUMARIND_APT_WAIT seconds (600).
# The arm64 set adds the foreign architecture first and checks at the end that
# the kernel runs arm64 programs under qemu (binfmt_misc).
# Usage: scripts/install-deps.sh [run|test|win32|bench|format|package|arm64]...   (default: run)
set -euo pipefail

# nlohmann-json3-dev is header-only (Architecture: all): the arm64 and the
# Win32 builds take the same header. The capture tool drives the window with
# XTest and counts its frames with XDamage.
run_packages=(cmake ninja-build g++ pkg-config libx11-dev libgl-dev libgl1-mesa-dri libstb-dev
              nlohmann-json3-dev fonts-dejavu-core xvfb xauth x11-utils libxtst-dev libxdamage-dev)
# The clean-room step makes fresh Debian roots (mmdebstrap) and checks their
# screenshots (imagemagick). The light output's end-to-end tests check the
# program's packets with receivers of their own: OLA's daemon and its Python
# client (for Debian's /usr/bin/python3), tshark, in network namespaces made
# with iproute2 and util-linux.
test_packages=(libgtest-dev googletest libgmock-dev libbenchmark-dev libxtst-dev libxdamage-dev xdotool
               fonts-urw-base35 clang libclang-rt-14-dev fonts-liberation mmdebstrap imagemagick
               ola ola-python python3 tshark iproute2 util-linux)
win32_packages=(g++-mingw-w64-x86-64-posix wine wine64 nsis unzip binutils-mingw-w64-x86-64 imagemagick)
bench_packages=(linux-perf)        # the frame benchmark's profiled launches
format_packages=(clang-format-14)  # scripts/format.sh and scripts/check-format.sh
# Building the Debian package (the run set holds most of its Build-Depends),
# checking it and its installed desktop files.
package_packages=(build-essential debhelper dpkg-dev pkgconf libopengl-dev lintian desktop-file-utils appstream)
# The Raspberry Pi's package, cross-built, and its tests run under qemu: the
# cross compilers, qemu for arm64 programs (binfmt-support registers it with
# the kernel), and the arm64 copies of the Build-Depends (with pkgconf's
# aarch64-linux-gnu-pkg-config), of the test libraries and of Mesa; arch-test
# lets mmdebstrap check that arm64 runs before it makes the clean-room check's
# arm64 root. Installing arm64 copies of libraries may upgrade their amd64
# copies to the same version.
arm64_packages=(crossbuild-essential-arm64 qemu-user-static binfmt-support arch-test
                pkgconf:arm64 libgl-dev:arm64 libopengl-dev:arm64 libstb-dev:arm64 libx11-dev:arm64 libxtst-dev:arm64
                libgtest-dev:arm64 libgmock-dev:arm64 libxdamage-dev:arm64 libgl1-mesa-dri:arm64)

declare -A why=(
  [run]="to build and run Lumarind"
  [test]="to build and run the tests"
  [win32]="to cross-build the Windows program and test it under Wine"
  [bench]="to build and profile the benchmarks"
  [format]="to check the sources' layout"
  [package]="to build and check the Debian package"
  [arm64]="to cross-build the arm64 package and test it under qemu"
)

wanted=()   # "package set" pairs, each package once
declare -A seen=()
want() {
  local group=$1 p
  shift
  for p in "$@"; do
    [ -n "${seen[$p]:-}" ] && continue
    seen[$p]=1
    wanted+=("$p $group")
  done
}
for what in "${@:-run}"; do
  case "$what" in
    run) want run "${run_packages[@]}" ;;
    test) want run "${run_packages[@]}"; want test "${test_packages[@]}" ;;
    win32) want win32 "${win32_packages[@]}" ;;
    bench) want run "${run_packages[@]}"; want test "${test_packages[@]}"; want bench "${bench_packages[@]}" ;;
    format) want format "${format_packages[@]}" ;;
    package) want run "${run_packages[@]}"; want package "${package_packages[@]}" ;;
    arm64) want arm64 "${arm64_packages[@]}" ;;
    *) echo "install-deps: unknown set '$what' (run, test, win32, bench, format, package, arm64)" >&2; exit 2 ;;
  esac
done

# sudo drops the environment, so the variable goes through env.
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
err=$(mktemp)
trap 'rm -f "$err"' EXIT

# The kernel hands arm64 programs to qemu-aarch64-static through binfmt_misc
# (qemu-user-static registers it with binfmt-support). Its fix-binary flag
# (F) opens qemu once, at registration, so that arm64 programs start also in
# a chroot that holds no qemu (the clean-room check's arm64 root).
check_arm64_binfmt() {
  local dir=/proc/sys/fs/binfmt_misc
  local entry=$dir/qemu-aarch64 loader=/usr/lib/aarch64-linux-gnu/ld-linux-aarch64.so.1
  if [ ! -e "$dir/register" ]; then
    echo "install-deps: mounting binfmt_misc on $dir, so that arm64 programs run under qemu"
    "${sudo[@]}" mount -t binfmt_misc binfmt_misc "$dir" 2>"$err" || true
  fi
  if [ ! -e "$dir/register" ]; then
    echo "install-deps: binfmt_misc is not mounted on $dir and cannot be mounted here ($(head -n1 "$err"));" \
         "arm64 programs cannot run under qemu. In a container, mount it on the host" \
         "(mount -t binfmt_misc binfmt_misc $dir) or give the container the right to" >&2
    return 1
  fi
  if [ -e "$entry" ] && ! head -n1 "$entry" | grep -qx enabled; then
    # Registered but switched off: update-binfmts takes it for enabled.
    echo "install-deps: enabling qemu-aarch64 in binfmt_misc"
    echo 1 | "${sudo[@]}" tee "$entry" >/dev/null 2>"$err" || true
  elif [ ! -e "$entry" ]; then
    echo "install-deps: registering qemu-aarch64 in binfmt_misc (update-binfmts)"
    "${sudo[@]}" update-binfmts --enable qemu-aarch64 >"$err" 2>&1 || true
  fi
  if ! head -n1 "$entry" 2>/dev/null | grep -qx enabled; then
    echo "install-deps: binfmt_misc has no enabled qemu-aarch64 entry ($(head -n1 "$err"));" \
         "arm64 programs cannot run under qemu (update-binfmts --display qemu-aarch64 tells more)" >&2
    return 1
  fi
  if ! grep -q '^flags:.*F' "$entry"; then
    echo "install-deps: binfmt_misc's qemu-aarch64 entry lacks the fix-binary flag (F): arm64 programs" \
         "run here, but not in a chroot without qemu (update-binfmts --display qemu-aarch64)" >&2
    return 1
  fi
  if ! "$loader" --version >"$err" 2>&1; then
    echo "install-deps: an arm64 program does not start under qemu ($loader: $(head -n1 "$err"))" >&2
    return 1
  fi
}
arm64=0
case " $* " in *" arm64 "*) arm64=1 ;; esac

missing=()
declare -A missing_in=()
for entry in "${wanted[@]}"; do
  p=${entry% *}
  group=${entry#* }
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
    missing_in[$group]="${missing_in[$group]:-}${missing_in[$group]:+ }$p"
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  [ $arm64 -eq 0 ] || check_arm64_binfmt
  exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: this system has no apt-get; please install these Debian packages or their equivalents:" >&2
  echo "  ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${#missing[@]} missing packages with apt-get:"
for group in run test win32 bench format package arm64; do
  if [ -n "${missing_in[$group]:-}" ]; then echo "  ${why[$group]}: ${missing_in[$group]}"; fi
done

wait_limit=${LUMARIND_APT_WAIT:-600}

# Runs apt-get; while another package manager holds one of its locks, waits
# and tries again, up to wait_limit seconds in all.
apt_get() {
  local started=$SECONDS said=0 rc
  while true; do
    rc=0
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$err" || rc=$?
    if [ $rc -eq 0 ] || ! grep -qE 'Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock' "$err"
    then
      cat "$err" >&2
      return $rc
    fi
    if [ $((SECONDS - started)) -ge "$wait_limit" ]; then
      cat "$err" >&2
      echo "install-deps: another package manager has held apt's lock for ${wait_limit} s; try again when" \
           "it is done (or set LUMARIND_APT_WAIT to wait longer)" >&2
      return 1
    fi
    if [ $said -eq 0 ]; then
      echo "install-deps: another package manager is running (for example unattended upgrades); waiting for it" \
           "(up to ${wait_limit} s):"
      grep -m1 -E 'Could not get lock|Unable to' "$err" | sed 's/^E: /  /'
      said=1
    fi
    sleep 5
  done
}

if [ $arm64 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "install-deps: adding the foreign architecture arm64 (dpkg --add-architecture), for the arm64 libraries"
  "${sudo[@]}" dpkg --add-architecture arm64
fi
apt_get update -qq
# tshark's package asks whether users outside root may capture; the answer is
# given beforehand (no: the tests capture as root), so that no install waits
# for a terminal, whatever debconf's frontend.
if [ -n "${seen[tshark]:-}" ] && command -v debconf-set-selections >/dev/null 2>&1; then
  echo "wireshark-common wireshark-common/install-setuid boolean false" | "${sudo[@]}" debconf-set-selections
fi
# OLA's package starts a system daemon (olad) that binds the machine's real
# interfaces; the tests start daemons of their own inside their namespaces.
# Its init script's master switch (DAEMON_ARGS, read from /etc/default/ola)
# keeps that one off where no one has set it yet.
if [[ " ${missing[*]} " == *" ola "* ]] && [ ! -e /etc/default/ola ]; then
  "${sudo[@]}" tee /etc/default/ola >/dev/null <<'EOF'
# Written by Lumarind's scripts/install-deps.sh: the system's olad stays off.
# Remove this file to start it with the package's own arguments.
DAEMON_ARGS=""
EOF
fi
apt_get install -y -qq "${missing[@]}"
[ $arm64 -eq 0 ] || check_arm64_binfmt
