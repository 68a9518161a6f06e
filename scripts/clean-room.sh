#!/usr/bin/env bash
# The README's commands on fresh Debian machines: makes a minimal Debian root
# with mmdebstrap from this machine's Debian apt sources, copies the committed
# tree in (as a clone has it) and runs each case in its own copy of that root,
# chrooted, with private /proc, /dev and /tmp:
#   run             scripts/run.sh from nothing; its screenshot shows text
#   run-with-gtest  the same on a machine that already has GoogleTest, then
#                   the README's plain configure (cmake -S . -B build)
#   source-install  as an ordinary user with sudo, while another apt holds the
#                   lock: scripts/install-deps.sh, the three cmake commands of
#                   the README, the installed program started from an empty
#                   folder (its screenshot shows text)
#   package         the .deb built with build-essential and its Build-Depends;
#                   installed into another fresh root with only its Depends,
#                   started on Xvfb (its screenshot shows text), started again
#                   with an installed example sculpture (its screenshot shows
#                   the panel's lights) and described, its autopkgtest run
#                   (null runner), purged with nothing left
#   arm64           the Raspberry Pi's package, built as the README says
#                   (scripts/package-deb.sh --arch arm64, a cross build);
#                   installed into a fresh arm64 root with only its Depends,
#                   started on Xvfb there (under qemu, through binfmt_misc; its
#                   screenshot shows text), purged with nothing left
# Independent cases run side by side; .deb files are shared between roots and
# runs through a cache folder. The arm64 root, the slowest step (qemu runs its
# dpkg), is made beside the base root, and its case starts first. The roots
# are removed at the end, also when a step fails. Needs root and the Debian archive; without the archive it fails
# and says so. Results (logs, screenshots): build/clean-room/.
# Usage: scripts/clean-room.sh [--rev REV] [--jobs N] [CASE...]    (default: every case)
#   --rev REV   copy commit REV instead of the working tree's tracked files
#   --jobs N    compile jobs in all (default: the number of processors)
#   LUMARIND_CLEAN_ROOM_CACHE: the .deb cache (default /var/cache/lumarind-clean-room)
#   LUMARIND_CLEAN_ROOM_SOURCES: an apt sources file to use instead of this machine's
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
all_cases=(arm64 run run-with-gtest source-install package)

rev=""
jobs=$(nproc)
cases=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rev) rev=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "clean-room: unknown option $1" >&2; exit 2 ;;
    *)
      case " ${all_cases[*]} " in *" $1 "*) cases+=("$1") ;; *)
        echo "clean-room: unknown case $1 (${all_cases[*]})" >&2; exit 2 ;;
      esac
      shift ;;
  esac
done
[ ${#cases[@]} -gt 0 ] || cases=("${all_cases[@]}")

say() { echo "clean-room: $*"; }
fail() { echo "clean-room: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (mmdebstrap and chroot)"
for tool in mmdebstrap unshare chroot setpriv; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/install-deps.sh test installs it)"
done
[ -x /usr/bin/convert ] || fail "convert is missing (scripts/install-deps.sh test installs imagemagick)"
case " ${cases[*]} " in *" arm64 "*)
  grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-aarch64 2>/dev/null ||
    fail "arm64 programs do not run here (binfmt_misc has no enabled qemu-aarch64; scripts/install-deps.sh arm64 sets it up)" ;;
esac

suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || fail "this machine names no Debian release in /etc/os-release"
# This machine's Debian sources; other vendors' lists need keys the roots lack.
sources=()
if [ -n "${LUMARIND_CLEAN_ROOM_SOURCES:-}" ]; then
  sources=("$LUMARIND_CLEAN_ROOM_SOURCES")
else
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -qE '^[^#]*(https?|file)://[^[:space:]]*debian' "$f" && sources+=("$f")
  done
fi
[ ${#sources[@]} -gt 0 ] || fail "no Debian apt sources on this machine (set LUMARIND_CLEAN_ROOM_SOURCES)"

cache=${LUMARIND_CLEAN_ROOM_CACHE:-/var/cache/lumarind-clean-room}
results=$tree/build/clean-room
mkdir -p "$cache"
rm -rf "$results"
mkdir -p "$results"
work=$(mktemp -d /var/tmp/lumarind-clean-room.XXXXXX)
running=()
making="" # the arm64 root's mmdebstrap

rooted_in_work() {
  local p r
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    case "$r" in "$work"/*) return 0 ;; esac
  done
  return 1
}
# Roots hold no host mounts (each case mounts inside its own namespace), but a
# killed mmdebstrap may leave its own; those go first, and removal never
# crosses into another file system.
cleanup() {
  local pid m tries
  for pid in "${running[@]}" $making; do kill -- "-$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # A root goes only once nothing runs in it any more.
  for tries in $(seq 30); do
    rooted_in_work || break
    sleep 1
  done
  { grep -o " $work/[^ ]*" /proc/self/mounts || true; } | sort -r | while read -r m; do umount -l "$m" || true; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# The source: the tracked files as they stand (or commit REV), as a commit holds them.
if [ -z "$rev" ]; then
  rev=$(git -C "$tree" -c user.name=clean-room -c user.email=clean-room@localhost stash create)
  [ -n "$rev" ] || rev=HEAD
  label="the working tree ($(git -C "$tree" rev-parse --short HEAD)$(git -C "$tree" diff --quiet HEAD || echo ', with changes'))"
else
  label="commit $(git -C "$tree" rev-parse --short "$rev")"
fi
git -C "$tree" archive --format=tar --prefix=lumarind/ "$rev" >"$work/source.tar"

slots=4
[ "$(nproc)" -ge 8 ] || slots=2
per_case=$((jobs / slots))
[ $per_case -ge 1 ] || per_case=1

echo "== clean room: $label on fresh $suite roots (${cases[*]})"
say "apt sources: ${sources[*]}; .deb cache: $cache; $slots cases at a time, $per_case compile jobs each"

# make_base NAME [MMDEBSTRAP OPTION...]: a root of what a minimal Debian
# machine holds, with sudo and a user, in $work/NAME (log: NAME.log); its
# downloads go into the cache.
make_base() {
  local name=$1
  shift
  if ! mmdebstrap --variant=minbase --include=sudo --skip=essential/unlink "$@" \
       --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
       --setup-hook="find '$cache' -maxdepth 1 -name '*.deb' -exec cp -l -t \"\$1\"/var/cache/apt/archives/ {} + 2>/dev/null || true" \
       --customize-hook="find \"\$1\"/var/cache/apt/archives -maxdepth 1 -name '*.deb' -exec cp -l -n -t '$cache' {} + 2>/dev/null || true" \
       --customize-hook='chroot "$1" useradd --create-home --shell /bin/bash builder' \
       --customize-hook='echo "builder ALL=(ALL) NOPASSWD: ALL" >"$1"/etc/sudoers.d/builder' \
       --customize-hook='echo clean-room >"$1"/etc/hostname; echo "127.0.1.1 clean-room" >>"$1"/etc/hosts' \
       "$suite" "$work/$name" "${sources[@]}" >"$results/$name.log" 2>&1; then
    tail -n 20 "$results/$name.log" >&2
    if grep -qE 'Failed to fetch|Could not resolve|Temporary failure resolving|Unable to connect|Could not connect|Connection failed|Network is unreachable' "$results/$name.log"; then
      fail "the Debian archive cannot be reached (${sources[*]}); this step needs it"
    fi
    fail "mmdebstrap could not make the $name root (log: $results/$name.log)"
  fi
}

# The arm64 root is made in the background (its case waits for the file
# base-arm64.done, which holds mmdebstrap's exit code and time).
started=$SECONDS
case " ${cases[*]} " in *" arm64 "*)
  # In a process group of its own, as the cases are, so that a stop ends it.
  set -m
  ( rc=0
    (make_base base-arm64 --arch=arm64) || rc=$?
    echo "$rc $((SECONDS - started))" >"$work/base-arm64.done" ) &
  making=$!
  set +m ;;
esac
make_base base
say "base root made in $((SECONDS - started)) s"

# make_root NAME [BASE]: a fresh copy of the base root (or of BASE) with the
# source in /home/builder/lumarind and the cached .deb files linked into its
# apt archive.
make_root() {
  local r=$work/$1
  cp -a "$work/${2:-base}" "$r"
  cp -L /etc/resolv.conf "$r/etc/resolv.conf"
  tar -C "$r/home/builder" -xf "$work/source.tar"
  chroot "$r" chown -R builder:builder /home/builder/lumarind
  find "$cache" -maxdepth 1 -name '*.deb' -exec cp -l -t "$r/var/cache/apt/archives/" {} + 2>/dev/null ||
    find "$cache" -maxdepth 1 -name '*.deb' -exec cp -t "$r/var/cache/apt/archives/" {} +
}
# What a root downloaded serves the next ones.
keep_downloads() {
  find "$work/$1/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -l -n -t "$cache" {} + 2>/dev/null ||
    find "$work/$1/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n -t "$cache" {} + 2>/dev/null || true
}

# in_root ROOT USER COMMAND: runs the bash COMMAND in ROOT as USER (root or
# builder), in new mount, PID and IPC namespaces with fresh /proc, /dev and
# /tmp, with a plain environment and no display.
in_root() {
  local r=$work/$1 user=$2 command=$3 home=/root
  [ "$user" = root ] || home=/home/$user
  # In the case's process group (--foreground), so that stopping the case
  # reaches unshare, whose end ends everything in the root.
  timeout --foreground --kill-after=10 1800 unshare --mount --pid --ipc --uts --fork --kill-child -- \
    chroot "$r" /bin/bash -c '
      set -e
      mount -t proc proc /proc
      mount -t tmpfs -o mode=755,nosuid dev /dev
      mknod -m 666 /dev/null c 1 3; mknod -m 666 /dev/zero c 1 5; mknod -m 666 /dev/full c 1 7
      mknod -m 666 /dev/random c 1 8; mknod -m 666 /dev/urandom c 1 9; mknod -m 666 /dev/tty c 5 0
      mkdir /dev/pts /dev/shm
      mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts /dev/pts
      ln -s pts/ptmx /dev/ptmx; ln -s /proc/self/fd /dev/fd
      ln -s /proc/self/fd/0 /dev/stdin; ln -s /proc/self/fd/1 /dev/stdout; ln -s /proc/self/fd/2 /dev/stderr
      mount -t tmpfs -o mode=1777,nosuid,nodev shm /dev/shm
      mount -t tmpfs -o mode=1777,nosuid,nodev tmp /tmp
      hostname clean-room
      user=$1 home=$2 jobs=$3 command=$4
      cd "$home"
      exec setpriv --reuid="$user" --regid="$user" --init-groups \
        env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" USER="$user" \
          LOGNAME="$user" LANG=C.UTF-8 TERM=dumb CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
          /bin/bash -euo pipefail -c "$command" </dev/null
    ' clean-room "$user" "$home" "$per_case" "$command"
}

# Installs packages as the machine's owner would have before (not part of what is tested).
preinstall() { echo "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $*"; }

# installed_package_check [MORE]: the commands, for root, that install
# ~/lumarind_*.deb with only its Depends, start the installed program on Xvfb
# from an empty folder (its screenshot: ~/installed.png), run MORE ($deb is
# the package), and purge it, failing when any of its files is left.
installed_package_check() {
  echo 'apt-get update -qq
    deb=$(ls ~/lumarind_*.deb)
    echo "== apt-get install --no-install-recommends $deb"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb"
    dpkg -L lumarind >~/listed
    echo "== the installed program on Xvfb, from an empty folder"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xauth
    cd "$(mktemp -d)"
    lumarind-capture --program /usr/bin/lumarind wait 1500 shot ~/installed.png
    test -z "$(ls -A)"
    cd ~'
  echo "    ${1:-}"
  echo '    echo "== purge"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq lumarind
    left=0
    while IFS= read -r path; do
      [ "$path" = /. ] && continue
      if [ -d "$path" ] && [ ! -L "$path" ]; then dpkg-query -S "$path" >/dev/null 2>&1 && continue; fi
      if [ -e "$path" ] || [ -L "$path" ]; then echo "left after purge: $path"; left=1; fi
    done <~/listed
    [ $left -eq 0 ]
    echo "purged; nothing of the package is left"'
}

case_run() {
  make_root run
  in_root run builder 'cd lumarind && bash scripts/run.sh'
  cp "$work/run/home/builder/lumarind/build/release/lumarind-screenshot.png" "$results/run.png"
  bash scripts/shows-text.sh "$results/run.png"
}

case_run_with_gtest() {
  make_root run-with-gtest
  in_root run-with-gtest root "$(preinstall libgtest-dev)"
  in_root run-with-gtest builder 'cd lumarind && bash scripts/run.sh && echo "== cmake -S . -B build" &&
    cmake -S . -B build'
  cp "$work/run-with-gtest/home/builder/lumarind/build/release/lumarind-screenshot.png" "$results/run-with-gtest.png"
  bash scripts/shows-text.sh "$results/run-with-gtest.png"
}

case_source_install() {
  make_root source-install
  # Another package manager holds the lock for half a minute while the user starts.
  in_root source-install root 'apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o "DPkg::Pre-Invoke::=sleep 30" hello \
      >/tmp/other-apt.log 2>&1 &
    sleep 3
    echo "== scripts/install-deps.sh as builder"
    setpriv --reuid=builder --regid=builder --init-groups env -i PATH="$PATH" HOME=/home/builder USER=builder \
      LANG=C.UTF-8 TERM=dumb bash -c "cd ~/lumarind && bash scripts/install-deps.sh" 2>&1 |
      tee /home/builder/install-deps.log
    wait
    grep -q "another package manager is running" /home/builder/install-deps.log ||
      { echo "clean-room: install-deps did not meet the other package manager"; exit 1; }
    if grep -q "unable to initialize frontend" /home/builder/install-deps.log; then
      echo "clean-room: debconf asked for an interactive front end"; exit 1
    fi'
  in_root source-install builder 'cd lumarind && cmake -S . -B build && cmake --build build &&
    sudo cmake --install build && cd "$(mktemp -d)" && lumarind-capture --program /usr/local/bin/lumarind \
    wait 1500 shot ~/installed.png && test -z "$(ls -A)"'
  cp "$work/source-install/home/builder/installed.png" "$results/source-install.png"
  bash scripts/shows-text.sh "$results/source-install.png"
}

case_package() {
  make_root package-build
  in_root package-build root "$(preinstall build-essential) && cd /home/builder/lumarind &&
    DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq ./"
  in_root package-build builder "cd lumarind && dpkg-buildpackage -us -uc --build=binary -j$per_case"
  keep_downloads package-build
  make_root package-install
  cp "$work"/package-build/home/builder/lumarind_*.deb "$work/package-install/root/"
  cp "$work"/package-build/home/builder/lumarind_*.deb "$results/"
  in_root package-install root "$(installed_package_check 'echo "== the installed program with an installed example"
    examples=/usr/share/lumarind/sculptures
    lumarind --describe --sculpture=$examples/sphere-of-rings.json | tee ~/described.txt
    grep -qx "  10795 lights on 59 strips, 0 nodes" ~/described.txt
    lumarind-capture --program /usr/bin/lumarind --arg --sculpture=$examples/panel-16x16.json wait 1500 \
      shot ~/sculpture.png
    echo "== autopkgtest (null runner)"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends autopkgtest
    autopkgtest --output-dir ~/autopkgtest "$deb" /home/builder/lumarind/ -- null')"
  cp "$work/package-install/root/installed.png" "$results/package.png"
  bash scripts/shows-text.sh "$results/package.png"
  # The 16 by 16 panel's 256 white lights, where the view shows it: some
  # 3400 white pixels in its box (the demo cube leaves some 700 there).
  cp "$work/package-install/root/sculpture.png" "$results/package-sculpture.png"
  local white
  white=$(/usr/bin/convert "$results/package-sculpture.png" -crop 320x310+380+230 +repage -fill black +opaque white \
    -format "%[fx:round(mean*w*h)]" info:)
  echo "the installed panel's box holds $white white pixels"
  [ "$white" -ge 2500 ] || { echo "clean-room: the installed example panel is not on screen"; return 1; }
}

case_arm64() {
  make_root arm64-build
  in_root arm64-build builder "cd lumarind && LUMARIND_JOBS=$per_case bash scripts/package-deb.sh --arch arm64"
  keep_downloads arm64-build
  local deb
  deb=$(ls "$work"/arm64-build/home/builder/lumarind/build/deb/lumarind_*_arm64.deb)
  cp "$deb" "$results/"
  echo "== waiting for the arm64 root"
  while [ ! -e "$work/base-arm64.done" ]; do sleep 1; done
  local rc seconds
  read -r rc seconds <"$work/base-arm64.done"
  [ "$rc" -eq 0 ] || { tail -n 20 "$results/base-arm64.log"; echo "clean-room: no arm64 root"; return 1; }
  echo "arm64 root made in $seconds s"
  make_root arm64-install base-arm64
  cp "$deb" "$work/arm64-install/root/"
  in_root arm64-install root "uname -m; dpkg --print-architecture; $(installed_package_check)"
  cp "$work/arm64-install/root/installed.png" "$results/arm64.png"
  bash scripts/shows-text.sh "$results/arm64.png"
}

# run_case NAME: runs the case with its log in build/clean-room/NAME.log and
# records its result and time.
run_case() {
  local name=$1 started=$SECONDS rc=0
  # Not tested with || directly: that would switch off set -e inside the case.
  ("case_${name//-/_}") >"$results/$name.log" 2>&1 &
  wait $! || rc=$?
  keep_downloads "$name"
  case "$name" in
    package) keep_downloads package-install ;;
    arm64) keep_downloads arm64-install ;;
  esac
  echo "$name $rc $((SECONDS - started))" >"$results/$name.result"
  local r
  for r in "$name" "$name"-build "$name"-install; do
    rm -rf --one-file-system "${work:?}/$r" 2>/dev/null || true
  done
}

# Each case in a process group of its own, so that a stop ends all of it.
set -m
# The cases still running (a finished one counts until wait -n takes it).
active() {
  local n=0 pid
  for pid in "${running[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then n=$((n + 1)); fi
  done
  echo $n
}
for name in "${cases[@]}"; do
  while [ "$(active)" -ge $slots ]; do wait -n || true; done
  say "$name: started at $SECONDS s"
  run_case "$name" &
  running+=($!)
done
wait || true
set +m
running=()
making=""

failed=0
for name in "${cases[@]}"; do
  read -r _ rc seconds <"$results/$name.result" || { rc=1 seconds=?; }
  if [ "$rc" -eq 0 ]; then
    say "$name: passed in $seconds s"
  else
    failed=1
    say "$name: FAILED (exit $rc) after $seconds s; the end of build/clean-room/$name.log:"
    tail -n 25 "$results/$name.log" | sed 's/^/  | /'
  fi
done
# Package versions that no run has fetched for a month are gone from the archive or superseded.
find "$cache" -maxdepth 1 -name '*.deb' -mtime +30 -delete
say "all in $SECONDS s"
[ $failed -eq 0 ] || exit 1
