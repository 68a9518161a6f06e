#!/usr/bin/env bash
# Builds the Debian package from a copy of the working tree in build/deb/
# (dpkg-buildpackage writes its results into the folder above the source) and
# checks it with lintian: errors fail, warnings are printed. For another
# architecture (arm64, a Raspberry Pi's) it cross-builds the Debian way
# (dpkg-buildpackage -a, with the cross and nocheck profiles): nothing built
# runs during the build.
# Usage: scripts/package-deb.sh [--arch ARCH]   (default: this machine's, amd64 here; or arm64)
#   results: build/deb/lumarind_<version>_<arch>.deb; the build's other files and its log in
#   build/deb/<arch>/ (each architecture replaces only its own)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=$(dpkg --print-architecture)
arch=$native
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) arch=${2:?--arch needs an architecture}; shift 2 ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "package-deb: unknown argument $1 (--arch ARCH)" >&2; exit 2 ;;
  esac
done
what=(--build=full)
if [ "$arch" = "$native" ]; then
  scripts/install-deps.sh package
elif [ "$arch" = arm64 ]; then
  scripts/install-deps.sh package arm64
  what=(--build=binary -a arm64 -Pcross,nocheck)
  export DEB_BUILD_OPTIONS="nocheck${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}"
else
  echo "package-deb: builds for $native and arm64, not for $arch" >&2
  exit 2
fi

version=$(sed -n 's/^project(Lumarind VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "$version" != "$changelog_version" ]; then
  echo "package-deb: debian/changelog is at $changelog_version, CMakeLists.txt at $version" >&2
  exit 1
fi

out=$root/build/deb
work=$out/$arch
src=$work/lumarind-$version
rm -rf "$work" "$out"/lumarind_*_"$arch".deb
mkdir -p "$src"
# The working tree as it stands, without builds and Git's own files.
tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$src" -xf -

echo "== dpkg-buildpackage ${what[*]} in $src"
(cd "$src" && dpkg-buildpackage -us -uc "${what[@]}" -j"${LUMARIND_JOBS:-4}") >"$work/build.log" 2>&1 || {
  tail -n 40 "$work/build.log" >&2
  echo "package-deb: the package build failed; the whole log is $work/build.log" >&2
  exit 1
}
deb=$out/lumarind_${version}_$arch.deb
cp "$work/${deb##*/}" "$deb"
echo "package-deb: $deb"

# The shared-library dependencies come from the build machine's package set;
# the floor that debian/control sets on libstb-dev (if any) must reach libstb0
# on every architecture alike.
depends=$(dpkg-deb -f "$deb" Depends)
echo "package-deb: Depends: $depends"
floor=$(sed -n 's/^ *libstb-dev (>= \([^)]*\)).*/\1/p' debian/control)
case "${floor:+, $depends,}" in
  "" | *", libstb0 (>= $floor),"*) ;;
  *) echo "package-deb: the package depends on libstb0 without the floor (>= $floor) of debian/control;" \
          "not kept (the build is in $work)" >&2
     rm -f "$deb"
     exit 1 ;;
esac

echo "== lintian"
lintian --fail-on error --display-info "$work/lumarind_${version}_$arch.changes"
